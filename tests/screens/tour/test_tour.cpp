// The screenshot tour writes every picture of its table, and none is blank: each shows more
// than a few colours, and where nothing is drawn the background colour shows.
#include "tourstops.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestTour : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStopIsPictured() {
        QTemporaryDir out;
        QProcess tour;
        // The tour reports its trouble on stderr; forwarding it puts those messages into the
        // test's own output.
        tour.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tour.start(QStringLiteral(AURELIN_TOUR), {QStringLiteral("--out"), out.path()});
        QVERIFY(tour.waitForStarted());
        // The limit stays under Qt Test's default of five minutes per function, so an overlong
        // tour fails with this message.
        QVERIFY2(tour.waitForFinished(270000), "the tour took over four and a half minutes");
        QCOMPARE(tour.exitStatus(), QProcess::NormalExit);
        // A nonzero code already covers stops that were out of order or could not be saved, so
        // pictures are read only after a complete tour.
        QCOMPARE(tour.exitCode(), 0);

        const QColor bg(7, 7, 12);
        for (const TourStop &stop : tourStops()) {
            const QString path = out.filePath(QLatin1String(stop.name) + QStringLiteral(".png"));
            const QImage picture(path);
            QVERIFY2(!picture.isNull(), qPrintable(path));
            QCOMPARE(picture.size(), stop.size);

            QSet<QRgb> colours;
            // Sampling every seventh pixel both ways is enough to spot a blank picture: 430 by 932
            // gives 62 * 134 = 8308 reads.
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7) colours.insert(picture.pixel(x, y));
            QVERIFY2(colours.size() > 12, stop.name);

            if (stop.blank) {
                const QColor seen = picture.pixelColor(*stop.blank);
                // Each channel may be off by 2, so red 5 to 9 and blue 10 to 14 still count as
                // background.
                const bool isBg = qAbs(seen.red() - bg.red()) <= 2 && qAbs(seen.green() - bg.green()) <= 2 &&
                                  qAbs(seen.blue() - bg.blue()) <= 2;
                QVERIFY2(isBg, qPrintable(QStringLiteral("%1: %2 where the background should show")
                                              .arg(QLatin1String(stop.name), seen.name())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTour)
#include "test_tour.moc"
