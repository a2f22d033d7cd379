// langint.h: internals of the language, domains and descriptions readers
// that their tests reach.
#ifndef TALLIX_LANGINT_H
#define TALLIX_LANGINT_H

enum { DOM_OK, DOM_EMPTY, DOM_INCOMPLETE, DOM_CORRUPT };

/* Split one domains-file line in place into its code, level digit and
** description (trailing blanks removed). Returns DOM_OK, DOM_EMPTY for a
** line of blanks, DOM_INCOMPLETE for a code with nothing after it, or
** DOM_CORRUPT when the code is not followed by a digit 1-9 and a blank. */
int parsedomline(char *line, char **code, char **level, char **desc);

#endif
