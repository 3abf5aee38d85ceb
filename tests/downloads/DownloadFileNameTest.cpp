#include "AppTestCase.h"

#include "components/downloads/DownloadFileName.h"

#include <QFile>

#include <limits>

namespace {
class DownloadFileNameTest : public AppTestCase {};
} // namespace

// Every name a title or a caller can give stays one file inside its folder, fits with its partial
// file's suffix, and keeps whole characters; a safe name stays as it is.
TEST_F(DownloadFileNameTest, NamesStayInsideTheFolderAndFit)
{
    const QString arabic = QString::fromUtf8("نداء الحلم");
    const QString letters = QString::fromUtf8("ب").repeated(120); // 240 bytes
    struct Case {
        QString stem, extension; // no extension: the whole name is given
        QString expected;        // empty: only the checks below
    } cases[] = {
        {arabic, ".mp4", arabic + ".mp4"},
        {"../../etc/passwd", ".mp4", "-..-etc-passwd.mp4"},
        {"a\\b/c", ".mp4", "a-b-c.mp4"},
        {".hidden", ".mp4", "hidden.mp4"},
        {"line\nbreak\x01", ".mp4", "linebreak.mp4"},
        {"..", ".mp4", "video.mp4"},
        {"", ".mp4", "video.mp4"},
        {"Film.mp4", {}, "Film.mp4"},
        {"../../etc/passwd", {}, "-..-etc-passwd"},
        {"..", {}, "video"},
        {"  ", {}, "video"},
        {"a/b - Episode 2.mp4", {}, "a-b - Episode 2.mp4"},
        {letters + " - Episode 2", ".mp4", {}},
        {arabic.repeated(40), ".mp4", {}},
        {letters + ".mp4", {}, {}},
        {QString::fromUtf8("😀").repeated(100), ".mp4", {}},
    };
    for (const auto &c : cases) {
        const QString name = c.extension.isNull() ? safeFileName(c.stem) : safeFileName(c.stem, c.extension);
        const std::string label = c.stem.left(40).toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(name, c.expected) << label;
        }
        EXPECT_EQ(safeFileName(name), name) << label << ": a safe name stays as it is";
        EXPECT_LE(name.toUtf8().size(), kMaxSafeNameBytes) << label;
        EXPECT_FALSE(name.contains('/')) << label;
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << label << ": whole characters";
        if (c.stem.size() > 100) {
            EXPECT_TRUE(name.endsWith(".mp4")) << label << ": the extension survives the cut";
            EXPECT_TRUE(name.startsWith(c.stem.left(20))) << label;
        }
        // The longest partial file the manager can make of it is a file the system accepts.
        QFile partial(home() + "/" + name + "." + QString::number(std::numeric_limits<unsigned long long>::max())
                      + QString::fromUtf16(kPartialFileSuffix));
        EXPECT_TRUE(partial.open(QIODevice::WriteOnly)) << label << ": " << partial.errorString().toStdString();
        partial.remove();
    }
    EXPECT_EQ(safeFileName(QString::fromUtf8("😀").repeated(100), ".mp4").toUtf8().size() % 4, 0)
        << "never half a character";
}
