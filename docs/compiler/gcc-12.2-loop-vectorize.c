/* Wrong code from GCC 12.2.0 (Debian 12.2.0-14+deb12u1, x86-64) at -O3: the loop vectorizer
 * stores nothing for the elements that take the second struct (they stay as they were), so
 * main aborts. Passes at -O2, at -O3 with -fno-tree-loop-vectorize, and with clang 14.0.6.
 *
 *   gcc -O3 gcc-12.2-loop-vectorize.c && ./a.out      -> Aborted
 *   gcc -O2 gcc-12.2-loop-vectorize.c && ./a.out      -> exit 0
 *
 * Met in the frame scaler's test, whose picture filled four quarters pixel by pixel (the top
 * right quarter stayed unset); the test fills each row as two runs instead. */
struct yuv { int y, u, v; };
struct pair { struct yuv e[2]; };
static const struct pair q = { { { 81, 90, 240 }, { 145, 54, 34 } } };

__attribute__((noipa)) void fill(unsigned char *data, int width, int component)
{
    for (int x = 0; x < width; ++x) {
        const struct yuv *c = &q.e[(unsigned long)(x >= width / 2)];
        data[x] = component == 0 ? c->y : component == 1 ? c->u : c->v;
    }
}

int main(void)
{
    unsigned char data[33];
    fill(data, 33, 0);
    for (int x = 0; x < 33; ++x)
        if (data[x] != (x >= 16 ? 145 : 81))
            __builtin_abort();
    return 0;
}
