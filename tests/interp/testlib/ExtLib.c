/* Exports called by the interpreter tests through external declarations. */
#include <errno.h>
#include <stdint.h>

int AddOne(int x) { return x + 1; }

void SetTo(int *target, int value) { *target = value; }

int Utf16Len(const uint16_t *text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

unsigned char IsPositive(int x) { return x > 0; }

int FailWith(int code)
{
    errno = code;
    return -1;
}
