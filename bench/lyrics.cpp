// The karaoke panel following a 200-line timed song: CPU time per displayed frame (the
// panel's tick, the active line's update, and the scene graph taking what changed), and one
// full layout of all lines at a new width. Plain lines and word-timed lines (the fill of the
// current word changes on most frames) are measured apart. Also the matching of a 200-line
// song's 1,500 timed words to its lines. Each figure is printed beside its goal; run through
// scripts/bench.
//
//   bench_lyrics [--frames N]

#include "lyrics/karaoke/karaokepanel.h"
#include "lyrics/wordmatch.h"
#include "platform/clock.h"
#include "screens/lyrics/lyriclineitem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double elapsedMs(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

double percentile(const std::vector<double> &sorted, double q) {
    const auto rank = std::size_t(std::ceil(q * double(sorted.size())));
    return sorted.at(std::clamp<std::size_t>(rank, 1, sorted.size()) - 1);
}

void printFigures(const char *what, std::vector<double> ms, const char *goal) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s n %5zu   median %7.3f   p99 %7.3f   max %7.3f ms", what, ms.size(), percentile(ms, 0.5),
                percentile(ms, 0.99), ms.back());
    if (goal) std::printf("   (goal %s)", goal);
    std::printf("\n");
}

// 200 lines, 3.5 s apart, of a few words each; with words, each word gets its share of the line.
QList<LyricItem> song(bool words) {
    const QStringList pool = {QStringLiteral("amber"),  QStringLiteral("harbor"), QStringLiteral("lights"),
                              QStringLiteral("falling"), QStringLiteral("over"),  QStringLiteral("the"),
                              QStringLiteral("quiet"),   QStringLiteral("water"), QStringLiteral("tonight")};
    QList<LyricItem> items;
    for (int i = 0; i < 200; ++i) {
        const double t = 2.0 + i * 3.5;
        LyricItem item{QStringLiteral("line"), t, t + 3.5, {}, std::nullopt};
        QList<WordTiming> timing;
        const int count = 4 + i % 5;
        for (int w = 0; w < count; ++w) {
            const QString word = pool.at((i * 7 + w) % pool.size());
            item.text += (w ? QStringLiteral(" ") : QString()) + word;
            timing.append({t + w * 3.2 / count, t + (w + 1) * 3.2 / count, word});
        }
        if (words) item.words = timing;
        items.append(item);
    }
    return items;
}

struct Stage {
    ManualClock clock;
    KaraokePanel panel{clock};
    QQuickWindow window;
    std::vector<std::unique_ptr<LyricLine>> lines;

    explicit Stage(bool words) {
        window.resize(390, 700);
        panel.setSize(390, 700);
        panel.load(song(words), true, std::nullopt, 0);
        for (int i = 0; i < panel.count(); ++i) {
            auto line = std::make_unique<LyricLine>(window.contentItem());
            line->setPanel(&panel);
            line->setIndex(i);
            line->setX(22);
            line->setY(panel.lineY(i));
            line->setWidth(panel.lineWidth());
            line->setHeight(panel.lineHeight(i));
            lines.push_back(std::move(line));
        }
        QObject::connect(&panel, &KaraokePanel::activeChanged, &window, [this] {
            for (int i = 0; i < int(lines.size()); ++i) {
                lines[i]->setActive(i == panel.active());
                lines[i]->setPast(i < panel.active());
            }
        });
        window.show();
        panel.setClock(true, 0);
        // The first picture of every line is not a per-frame cost.
        window.grabWindow();
    }

    // One displayed frame: returns the GUI-thread time and the time including the scene
    // graph's sync and render of the window.
    std::pair<double, double> frame() {
        QElapsedTimer timer;
        timer.start();
        clock.advance(1.0 / 60.0);
        panel.tick();
        if (panel.active() >= 0) lines[panel.active()]->setTime(panel.lyricTime());
        const double gui = elapsedMs(timer);
        window.grabWindow();
        return {gui, elapsedMs(timer)};
    }
};

void followFrames(bool words, int frames) {
    Stage stage(words);
    std::vector<double> gui, total;
    for (int i = 0; i < frames; ++i) {
        const auto [g, t] = stage.frame();
        gui.push_back(g);
        total.push_back(t);
    }
    int redraws = 0;
    for (const auto &line : stage.lines) redraws += line->drawCount();
    std::printf("%s: %d frames at 60 Hz (%.0f s of song), bright part drawn %d times in all\n",
                words ? "word-timed lines" : "plain timed lines", frames, frames / 60.0, redraws);
    printFigures("  frame: tick + active line update", gui, "median <= 0.5 ms");
    printFigures("  frame incl. scene graph sync + software render", total, nullptr);
}

void fullLayout(int rounds) {
    ManualClock clock;
    KaraokePanel panel(clock);
    panel.setSize(390, 700);
    panel.load(song(false), true, std::nullopt, 0);
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        panel.setSize(i % 2 ? 390 : 300, 700);
        ms.push_back(elapsedMs(timer));
    }
    printFigures("full layout of 200 lines at a new width (text)", ms, nullptr);

    // The same with the 200 line items drawing their pictures again.
    Stage stage(false);
    ms.clear();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        stage.panel.setSize(i % 2 ? 390 : 300, 700);
        ms.push_back(elapsedMs(timer));
    }
    printFigures("  the same, line pictures included", ms, nullptr);
}

} // namespace

// A 200-line timed text with 1,500 words, one line in ten spelled differently by its words.
void wordMatching(int rounds) {
    QString text;
    QList<WordTiming> words;
    const QStringList vocabulary = {QStringLiteral("amber"),   QStringLiteral("Lantern"),
                                    QStringLiteral("river's"), QStringLiteral("échoes"),
                                    QStringLiteral("over"),    QStringLiteral("glass"),
                                    QStringLiteral("winter,"), QStringLiteral("tonight")};
    double t = 4;
    for (int line = 0; line < 200; ++line) {
        const int count = line % 2 == 0 ? 7 : 8;
        QStringList lineWords;
        for (int k = 0; k < count; ++k) {
            const QString word = vocabulary.at((line * 3 + k) % vocabulary.size());
            lineWords << word;
            words.append(
                {t + k * 0.4, t + k * 0.4 + 0.35, line % 10 == 9 && k == 3 ? QStringLiteral("hum") : word});
        }
        const int seconds = int(t);
        text += QStringLiteral("[%1:%2.%3]%4\n")
                    .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                    .arg(int((t - seconds) * 100), 2, 10, QLatin1Char('0'))
                    .arg(lineWords.join(QLatin1Char(' ')));
        t += count * 0.4 + 0.6;
    }
    const LRC::ParseResult parsed = LRC::parse(text);
    std::vector<double> ms;
    int matched = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const LRC::WordAttachment attached = LRC::attachWords(parsed, words);
        ms.push_back(elapsedMs(timer));
        matched = int(std::count(attached.fits.cbegin(), attached.fits.cend(), LRC::WordFit::Matched));
    }
    std::printf("words to lines: %lld lines, %lld words, %d lines matched\n",
                static_cast<long long>(parsed.lines.size()), static_cast<long long>(words.size()), matched);
    printFigures("matching the words of a 200-line song", ms, "<= 2 ms");
}

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    int frames = 1200;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args.at(i) == QLatin1String("--frames")) frames = std::max(args.at(i + 1).toInt(), 10);
    followFrames(false, frames);
    followFrames(true, frames);
    fullLayout(40);
    wordMatching(200);
    return 0;
}
