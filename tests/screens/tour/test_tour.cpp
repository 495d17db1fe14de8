// The screenshot tour writes every picture of its table, and none is blank: each shows more
// than a few colours, and where nothing is drawn the background colour shows. Where a picture
// shows the accent over the backdrop made from the same artwork (a lit control, the playing
// song's title), it stands out from the pixels around it.
#include "tourstops.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double ratio(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Inside the marked box, what is drawn (the pixel that differs most from the box's median)
// against the ground (that median): text and glyphs cover far less than half of their box.
double drawnAgainstGround(const QImage &picture, const QRect &box) {
    QList<QRgb> pixels;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (picture.rect().contains(x, y)) pixels.append(picture.pixel(x, y));
    if (pixels.isEmpty()) return 0;
    std::sort(pixels.begin(), pixels.end(), [](QRgb a, QRgb b) { return luminance(a) < luminance(b); });
    const QRgb ground = pixels.at(pixels.size() / 2);
    double most = 1;
    for (QRgb p : pixels)
        most = std::max(most, ratio(p, ground));
    return most;
}

} // namespace

class TestTour : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStopIsPictured() {
        QTemporaryDir out;
        QProcess tour;
        tour.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tour.start(QStringLiteral(AURELIN_TOUR), {QStringLiteral("--out"), out.path()});
        QVERIFY(tour.waitForStarted());
        QVERIFY2(tour.waitForFinished(270000), "the tour took over four and a half minutes");
        QCOMPARE(tour.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tour.exitCode(), 0);

        const QColor bg(7, 7, 12);
        int measured = 0;
        QSet<QString> backdrops;
        for (const TourStop &stop : tourStops()) {
            const QString path = out.filePath(QLatin1String(stop.name) + QStringLiteral(".png"));
            const QImage picture(path);
            QVERIFY2(!picture.isNull(), qPrintable(path));
            QCOMPARE(picture.size(), stop.size);

            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7) colours.insert(picture.pixel(x, y));
            QVERIFY2(colours.size() > 12, stop.name);

            QFile marks(out.filePath(QLatin1String(stop.name) + QStringLiteral(".marks.json")));
            if (marks.open(QIODevice::ReadOnly)) {
                for (const QJsonValue &mark : QJsonDocument::fromJson(marks.readAll()).array()) {
                    const QJsonObject m = mark.toObject();
                    const QRect box = QRectF(m.value(QStringLiteral("x")).toDouble(),
                                             m.value(QStringLiteral("y")).toDouble(),
                                             m.value(QStringLiteral("width")).toDouble(),
                                             m.value(QStringLiteral("height")).toDouble())
                                          .toAlignedRect();
                    const double seen = drawnAgainstGround(picture, box);
                    QVERIFY2(seen >= 3.0,
                             qPrintable(QStringLiteral("%1: the %2 in the accent stands out only %3:1")
                                            .arg(QLatin1String(stop.name),
                                                 m.value(QStringLiteral("what")).toString())
                                            .arg(seen, 0, 'f', 2)));
                    ++measured;
                    backdrops.insert(QLatin1String(stop.name));
                }
            }

            if (stop.blank) {
                const QColor seen = picture.pixelColor(*stop.blank);
                const bool isBg = qAbs(seen.red() - bg.red()) <= 2 && qAbs(seen.green() - bg.green()) <= 2 &&
                                  qAbs(seen.blue() - bg.blue()) <= 2;
                QVERIFY2(isBg, qPrintable(QStringLiteral("%1: %2 where the background should show")
                                              .arg(QLatin1String(stop.name), seen.name())));
            }
        }
        // The lit lyrics button over three songs' backdrops, and the playing title in the queue.
        QVERIFY2(backdrops.size() >= 3, qPrintable(QString::number(backdrops.size())));
        QVERIFY(measured >= 3);
    }
};

QTEST_GUILESS_MAIN(TestTour)
#include "test_tour.moc"
