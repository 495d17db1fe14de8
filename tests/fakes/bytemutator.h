#pragma once

// Seeded random edits of a reader's input for the fuzz targets' replay tests: flipped bytes,
// inserted pieces of the reader's grammar, cuts and copies of its own bytes; given other
// inputs too, splices of them and inserted random bytes.

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <span>

struct ByteMutator {
    std::span<const char *const> tokens;
    int maxCut = 12;
    int copyLength = 16;
    // Inputs to splice in; none keeps to the first four kinds of edit.
    const QList<QByteArray> *splices = nullptr;

    QByteArray operator()(QByteArray bytes, QRandomGenerator &rng) const {
        const bool splicing = splices && !splices->isEmpty();
        const int steps = 1 + int(rng.bounded(4));
        for (int s = 0; s < steps; ++s) {
            const qsizetype pos = bytes.isEmpty() ? 0 : qsizetype(rng.bounded(quint32(bytes.size() + 1)));
            switch (rng.bounded(splicing ? 6 : 4)) {
            case 0:
                if (pos < bytes.size()) bytes[pos] = char(rng.bounded(256));
                break;
            case 1:
                bytes.insert(pos, tokens[rng.bounded(quint32(tokens.size()))]);
                break;
            case 2:
                bytes.remove(pos, qsizetype(rng.bounded(quint32(maxCut))));
                break;
            case 3:
                bytes.insert(pos, bytes.mid(qsizetype(rng.bounded(quint32(bytes.size() + 1))), copyLength));
                break;
            case 4: {
                const QByteArray &other = (*splices)[rng.bounded(quint32(splices->size()))];
                bytes = bytes.left(pos) + other.mid(qsizetype(rng.bounded(quint32(other.size() + 1))));
                break;
            }
            default:
                bytes.insert(pos, char(rng.bounded(256)));
            }
        }
        return bytes;
    }
};
