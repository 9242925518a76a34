/*
 * Runs the PostScript to PDF converter on small sources and watches it from outside: its return
 * value, the texts and visibility of its status window, what it writes to standard error, and the
 * file it leaves. The helpers place sources and results in the test folder and record messages
 * while a conversion runs. Tests that need real output are skipped without the gs program, while
 * those for refused input run without it.
 */
#include "ListenerTestSupport.h"

#include "PDF/VRNPSConverter/VRNPSConverter.h"
#include "PDF/VRNPSConverter/VRNPSConverterWindow.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Each showpage ends a page, so this source gives two; the page count and the messages below
// depend on that.
const QByteArray twoPages = "%!PS\n"
                            "0 0 1 setrgbcolor 72 72 200 300 rectfill showpage\n"
                            "1 0 0 setrgbcolor 72 72 100 100 rectfill showpage\n";

// Only names a place in the test folder; nothing is created there.
QUrl fileURL(const QString &name)
{
    return QUrl::fromLocalFile(QDir(testsupport::temporaryFolder()).filePath(name));
}

QUrl writeSource(const QByteArray &text, const QString &name)
{
    return QUrl::fromLocalFile(listenertest::save(text, name));
}

// What a call writes to standard error.
QString standardErrorOf(const std::function<void()> &action)
{
    // Text still buffered from before has to leave first, or it would end up in the captured file.
    std::fflush(stderr);
    const QString path = QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("stderr"));
    // Keeps the real standard error reachable, so that it can be put back after the action.
    const int saved = dup(2);
    // Opening for writing empties the file, so a second call does not see the text of the first.
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "w");
    dup2(fileno(file), 2);
    action();
    // Has to come before descriptor 2 is restored; otherwise buffered text would go to the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    QFile result(path);
    result.open(QIODevice::ReadOnly);
    return QString::fromLocal8Bit(result.readAll());
}

int pageCount(const QString &pdf)
{
    QString info;
    testsupport::runProgram(QStringLiteral("pdfinfo"), {pdf}, &info);
    // From a line such as "Pages:          2" the first six characters are cut and the rest
    // trimmed, giving 2. Without such a line the count is 0.
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// The texts the status field showed while a converter ran.
QStringList shownTexts(const std::shared_ptr<VRNPSConverter> &converter,
                       const std::function<void()> &run)
{
    QStringList texts;
    // The signal comes only when the text really changes, so the same message set twice in a row
    // is recorded once.
    QObject::connect(converter->statusField(), &QLineEdit::textChanged,
                     [&texts](const QString &text) { texts << text; });
    run();
    return texts;
}

} // namespace

class PSConversion : public testing::TestWithParam<bool>
{
};

TEST_P(PSConversion, ConvertsEveryPageWithOrWithoutMessages)
{
    if (!testsupport::haveProgram(QStringLiteral("gs")))
        GTEST_SKIP() << "the PostScript interpreter is not installed";
    const bool silent = GetParam();
    auto converter = platform::create<VRNPSConverter>();
    // Ends the test if there is no window, because the lines below dereference the controller.
    ASSERT_NE(converter->statusWindowController(), nullptr) << "the tests have an interface";
    converter->setSourceURL(writeSource(twoPages, QStringLiteral("two.ps")));
    // Each mode has its own file, so a result left by one run cannot pass for that of the other.
    const QUrl destination =
        fileURL(silent ? QStringLiteral("two-silent.pdf") : QStringLiteral("two.pdf"));
    converter->setDestURL(destination);
    converter->setSilenceFlag(silent);
    bool visibleDuringConversion = false;
    QObject::connect(converter->statusField(), &QLineEdit::textChanged, [&] {
        // Each change overwrites the value, so what remains is the state at the last message
        // shown.
        visibleDuringConversion = converter->statusWindowController()->isVisible();
    });
    bool result = false;
    const QStringList texts = shownTexts(converter, [&] { result = converter->startConverter(); });
    EXPECT_TRUE(result);
    EXPECT_FALSE(converter->statusWindowController()->isVisible());
    EXPECT_EQ(pageCount(destination.toLocalFile()), 2);
    QString report;
    EXPECT_TRUE(listenertest::qpdfCheck(destination.toLocalFile(), &report))
        << report.toStdString();
    if (silent) {
        EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
        return;
    }
    EXPECT_TRUE(visibleDuringConversion);
    // One message per page begun and ended, in order, the last one the end.
    QStringList pages;
    // Keeps sentences about pages and drops bare "Page 1" texts. "Page 1 is converted." stays,
    // because the pattern has to match the whole text.
    for (const QString &text : texts)
        if (text.contains(QStringLiteral("page"), Qt::CaseInsensitive) &&
            !QRegularExpression(QStringLiteral("^Page \\d+$")).match(text).hasMatch())
            pages << text;
    EXPECT_EQ(
        pages,
        (QStringList{QStringLiteral("Converting page 1…"), QStringLiteral("Page 1 is converted."),
                     QStringLiteral("Converting page 2…"), QStringLiteral("Page 2 is converted.")}))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("The conversion is finished."));
}

INSTANTIATE_TEST_SUITE_P(PSConverter, PSConversion, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "silent" : "withWindow";
                         });

TEST(PSConverter, RefusesMissingURLsAndUnreadableSources)
{
    auto converter = platform::create<VRNPSConverter>();
    converter->setDestURL(fileURL(QStringLiteral("never.pdf")));
    // Only a destination is set, so the start is refused before any message appears.
    QStringList texts = shownTexts(converter, [&] { EXPECT_FALSE(converter->startConverter()); });
    EXPECT_TRUE(texts.isEmpty()) << "nothing is shown";

    const QUrl destination = fileURL(QStringLiteral("missing.pdf"));
    QString errors = standardErrorOf([&] {
        EXPECT_FALSE(VRNPSConverter::convertPSFile(fileURL(QStringLiteral("no such file.ps")),
                                                   destination, true));
    });
    // The destination is fine here, so the source alone is reported, and no empty file is left
    // behind.
    EXPECT_EQ(errors, QStringLiteral("Couldn't create provider\n"));
    EXPECT_FALSE(QFile::exists(destination.toLocalFile()));

    // A remote address is no file of ours to read, nor a folder to write.
    errors = standardErrorOf([&] {
        EXPECT_FALSE(convertPStoPDF(QUrl(QStringLiteral("https://example.org/a.ps")),
                                    fileURL(QStringLiteral("no folder/x.pdf")), nullptr));
    });
    // Both lines appear, so a failed source does not keep the destination from being tried and
    // reported too.
    EXPECT_EQ(errors, QStringLiteral("Couldn't create provider\nCouldn't create consumer\n"));
}

TEST(PSConverter, ClosingTheWindowStopsTheConversion)
{
    if (!testsupport::haveProgram(QStringLiteral("gs")))
        GTEST_SKIP() << "the PostScript interpreter is not installed";
    auto converter = platform::create<VRNPSConverter>();
    // A billion loop turns keep the interpreter busy long enough for the window to be closed in
    // the middle of the conversion.
    converter->setSourceURL(
        writeSource("%!PS\n0 1 1000000000 { pop } for showpage\n", QStringLiteral("long.ps")));
    converter->setDestURL(fileURL(QStringLiteral("long.pdf")));
    // Runs while startConverter is still at work and closes the window at the first text that is
    // not empty.
    QObject::connect(converter->statusField(), &QLineEdit::textChanged, [&](const QString &text) {
        if (!text.isEmpty())
            converter->statusWindowController()->close();
    });
    // Starts as true, so the check below shows that the call itself returned false.
    bool result = true;
    const QString errors = standardErrorOf([&] { result = converter->startConverter(); });
    EXPECT_FALSE(result);
    EXPECT_EQ(errors, QStringLiteral("Conversion failed!\n"));
    // A stopped conversion must not leave a partial file at the destination.
    EXPECT_FALSE(QFile::exists(converter->destURL().toLocalFile()));
}
