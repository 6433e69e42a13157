#pragma once
// Random edits of a valid byte stream for the robustness tests: flipped bits,
// odd bytes, huge or negative 32- and 16-bit counts, cut tails, inserted,
// dropped and repeated runs. The caller owns the generator and its seed, so a
// failing case repeats. Text readers pass the characters their parser treats
// specially; they are inserted as well.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <iterator>
#include <random>

inline int DQRandomBelow(std::mt19937 &Rng, int N)
{
    return N <= 1 ? 0 : std::uniform_int_distribution<int>(0, N - 1)(Rng);
}

inline QByteArray DQMutateBytes(std::mt19937 &Rng, QByteArray B, int MaxEdits = 4, QByteArrayView Specials = {})
{
    auto below = [&](int n) { return DQRandomBelow(Rng, n); };
    const int edits = 1 + below(MaxEdits);
    for (int e = 0; e < edits; ++e) {
        const int at = below(int(B.size()));
        switch (below(Specials.isEmpty() ? 9 : 10)) {
        case 0: // flip a bit
            if (!B.isEmpty())
                B[at] = char(B[at] ^ (1 << below(8)));
            break;
        case 1: // a small byte, often an enumeration or a boolean, or any byte
            if (!B.isEmpty())
                B[at] = char(below(4) ? below(16) : below(256));
            break;
        case 2: // a huge or negative 32-bit count or length
            if (B.size() >= 4) {
                static const uint32_t big[] = {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0x40000000, 0x00FFFFFF, 0xFFFF};
                const uint32_t v = big[below(int(std::size(big)))];
                const int p = below(int(B.size()) - 3);
                for (int k = 0; k < 4; ++k)
                    B[p + k] = char((v >> (8 * k)) & 0xFF);
            }
            break;
        case 3: // a huge 16-bit length or version word
            if (B.size() >= 2) {
                const int p = below(int(B.size()) - 1);
                B[p] = char(0xFF);
                B[p + 1] = char(below(2) ? 0xFF : 0x7F);
            }
            break;
        case 4: // cut the tail
            B.truncate(at);
            break;
        case 5: // insert a byte
            B.insert(at, char(below(256)));
            break;
        case 6: // drop a run
            B.remove(at, 1 + below(8));
            break;
        case 7: // repeat a run
            B.insert(at, B.mid(at, 1 + below(16)));
            break;
        case 8: // an extreme byte, good for counts and lengths
            if (!B.isEmpty())
                B[at] = char(below(2) ? 0xFF : 0x7F);
            break;
        default: // a character the parser treats specially
            B.insert(at, Specials[below(int(Specials.size()))]);
            break;
        }
    }
    return B;
}
