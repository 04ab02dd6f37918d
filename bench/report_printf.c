/* The report's 112 bytes formatted by plain C with printf, on the same
   unbuffered standard output as the program: the fields a C programmer
   would write for it. printf has no based integers and no exponent of five
   digits: those two are made by hand and printed as strings. */
#include <stdio.h>
#include <string.h>

/* The based image of a positive value: "7#15252#". */
static const char* based(unsigned value, unsigned base, char* image) {
  char digits[40];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  int k = sprintf(image, "%u#", base);
  while (n > 0) image[k++] = digits[--n];
  image[k++] = '#';
  image[k] = '\0';
  return image;
}

int main(void) {
  const int number = 4251;
  const float myfloat = 2.124f;
  char image[64];
  setvbuf(stdout, NULL, _IONBF, 0);
  printf("%11d\n", number);
  printf("%d\n", number);
  printf("%s\n", "dog");
  printf("%16d\n", number);
  printf("%10d\n", number);
  printf("%10s\n", based((unsigned)number, 7, image));
  printf("%10s\n", based((unsigned)number, 12, image));
  printf("%10d\n", number);
  /* " 2.12400E+00", then Fore 3, Aft 6 and five exponent digits. */
  printf("%12.5E", (double)myfloat);
  snprintf(image, sizeof image, "%.6E", (double)myfloat);
  char* e = strchr(image, 'E');
  int exponent = 0;
  sscanf(e + 1, "%d", &exponent);
  *e = '\0';
  printf("%10sE%c%05d\n", image, exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return 0;
}
