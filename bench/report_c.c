/* The report's 112 bytes written by plain C through the same stdio calls as
   the program: unbuffered standard output, one fwrite per field, one fputc
   per line mark, and no formatting at all. The floor that the program's
   instruction count is held against. */
#include <stdio.h>

#define PUT_FIELD(text) fwrite(text, 1, sizeof text - 1, stdout)

int main(void) {
  setvbuf(stdout, NULL, _IONBF, 0);
  PUT_FIELD("       4251");
  fputc('\n', stdout);
  PUT_FIELD("4251");
  fputc('\n', stdout);
  PUT_FIELD("dog");
  fputc('\n', stdout);
  PUT_FIELD("            4251");
  fputc('\n', stdout);
  PUT_FIELD("      4251");
  fputc('\n', stdout);
  PUT_FIELD("  7#15252#");
  fputc('\n', stdout);
  PUT_FIELD("  12#2563#");
  fputc('\n', stdout);
  PUT_FIELD("      4251");
  fputc('\n', stdout);
  PUT_FIELD(" 2.12400E+00");
  PUT_FIELD("  2.124000E+00000");
  fputc('\n', stdout);
  return 0;
}
