#include "ProgramScript.h"
#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

// The program as a user meets it: the real program, under a window manager
// on an X server, driven by mouse and key events alone. Every wait polls
// for the window or file it waits for, with a bound.

namespace {

using programscript::Prelude;

// The steps the walks share, as shell functions after the prelude. Each
// echoes its name when it is done and ends the script with a message naming
// what did not come when it fails.
const QString WalkSteps = QStringLiteral(R"SH(
        # The document window $1, focused, beside the tool box and the
        # inspector, and its centre in cx, cy.
        document_window() {
            w=$(named "$1") || return 1
            xdotool windowmove --sync $w 330 0 >/dev/null 2>&1
            focus $w || return 1
            geometry $w
            cx=$(( X + WIDTH / 2 )); cy=$(( Y + HEIGHT / 2 ))
        }
        # The next launch, without the windows of the last (the program's
        # output going to $1): document $2 comes back through the welcome
        # window's open panel as window $3, focused.
        reopen_through_welcome() {
            rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
            launch "$1"
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AGAIN"; exit 11; }
            welcome_option 2 || { echo "NO-WELCOME-FOCUS-AGAIN"; exit 11; }
            wait_for $window_wait named Open >/dev/null || { echo "NO-OPEN-PANEL"; exit 11; }
            focus $(named Open) || { echo "NO-FOCUS-OPEN"; exit 11; }
            # The panel sets up its name field as it opens: what is typed
            # goes in once it has handled that.
            caught_up || { echo "OPEN-PANEL-NOT-CAUGHT-UP"; exit 11; }
            xdotool type --delay 10 "$2"
            panel_return Open || { echo "OPEN-PANEL-STAYS"; exit 11; }
            wait_for $window_wait named "$3" >/dev/null || { echo "NOT-REOPENED"; exit 11; }
            echo "REOPENED"
            document_window "$3" || { echo "NO-FOCUS-REOPENED"; exit 12; }
        }
        # The image tool drags a frame from ($1, $2) to ($3, $4) and places
        # the picture in file $5 through the import panel; the document
        # window $6 takes input again.
        place_picture() {
            xdotool key i; sleep 0.5
            drag $1 $2 $3 $4
            wait_for $window_wait named "Import Image" >/dev/null || { echo "NO-IMPORT-PANEL"; exit 7; }
            focus $(named "Import Image") || { echo "NO-FOCUS-IMPORT"; exit 7; }
            xdotool key --clearmodifiers ctrl+a
            xdotool type --delay 10 "$5"
            panel_return "Import Image" || { echo "IMPORT-PANEL-STAYS"; exit 7; }
            wait_for 30 gone "Paste in Place" || { echo "PROGRESS-WINDOW-STAYS"; exit 7; }
            document_window "$6" || { echo "DOCUMENT-BLOCKED"; exit 7; }
        }
        # The inspector's tab $1 (frame 107, text 152, colours 195 points
        # from its left) clicked, the inspector at the top right of the
        # screen, where its tallest tab fits whatever place an earlier run
        # left it in; its corner in ix, iy and its height in ih.
        inspector_tab() {
            xdotool windowmove --sync $(named Inspector) 1314 0 >/dev/null 2>&1
            geometry $(named Inspector) || { echo "NO-INSPECTOR"; exit 5; }
            xdotool mousemove $(( X + $1 )) $(( Y + 29 )) click 1; sleep 1
            geometry $(named Inspector)
            ix=$X; iy=$Y; ih=$HEIGHT
        }
        # A new document made from the welcome window's first option.
        new_document_from_welcome() {
            welcome_option 0 || { echo "NO-WELCOME-FOCUS"; exit 4; }
            wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
            focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
            xdotool key --clearmodifiers Return
            wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 4; }
            document_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 4; }
            sleep 1
            echo "NEW-DOCUMENT"
        }
        # A layout document, the assistant's top row (it keeps the kind
        # chosen last), made from the welcome window's first option.
        new_layout_document() {
            welcome_option 0 || { echo "NO-WELCOME-FOCUS"; exit 4; }
            wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
            focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
            geometry $(named "New Document")
            xdotool mousemove $(( X + 72 )) $(( Y + 74 )) click 1; sleep 0.5
            xdotool key --clearmodifiers Return
            wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 4; }
            echo "NEW-DOCUMENT"
        }
        # A layout document of $1 facing pages, made from the welcome
        # window's first option with the New Document window beside it
        # (the welcome window would take the clicks), its window focused.
        new_facing_book() {
            welcome_option 0 || { echo "NO-WELCOME-FOCUS"; exit 4; }
            wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
            a=$(named "New Document")
            xdotool windowmove --sync $a 60 420 >/dev/null 2>&1
            focus $a || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
            geometry $a
            # The layout kind, facing pages, the page count.
            xdotool mousemove $(( X + 72 )) $(( Y + 74 )) click 1; sleep 0.5
            xdotool mousemove $(( X + 23 )) $(( Y + 322 )) click 1; sleep 0.5
            xdotool mousemove $(( X + 190 )) $(( Y + 194 )) click 1; sleep 0.5
            xdotool key --clearmodifiers ctrl+a
            xdotool type --delay 20 "$1"
            xdotool key --clearmodifiers Return
            wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 4; }
            document_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 4; }
        }
        # A text frame drawn with the text tool from ($1, $2) to ($3, $4)
        # around the centre, and $5 typed into it.
        text_frame() {
            xdotool key t; sleep 0.5
            drag $(( cx + $1 )) $(( cy + $2 )) $(( cx + $3 )) $(( cy + $4 ))
            xdotool type --delay 20 "$5"
            sleep 0.5
        }
        # The PDF of the document through File > Save as PDF, into $1.
        save_as_pdf() {
            xdotool key --clearmodifiers alt+f; sleep 0.5
            xdotool key --clearmodifiers d
            wait_for $window_wait named Save >/dev/null || { echo "NO-PDF-PANEL"; exit 20; }
            focus $(named Save) || { echo "NO-FOCUS-PDF-PANEL"; exit 20; }
            xdotool key --clearmodifiers ctrl+a
            xdotool type --delay 10 "$1"
            panel_return Save || { echo "PDF-PANEL-STAYS"; exit 20; }
            wait_for $window_wait test -s "$1" || { echo "NO-PDF"; exit 20; }
        }
        # The program started under a window manager, its output going to
        # $1, with a new layout document made from the welcome window.
        start_in_new_document() {
            start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
            launch "$1"
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
            # A layout document whatever kind an earlier walk chose last.
            new_layout_document
            document_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 4; }
            sleep 1
        }
        # The program started under a window manager without the windows
        # an earlier launch left, its output going to $1, the welcome
        # window shown.
        start_afresh() {
            start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
            rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
            launch "$1"
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        }
        # The print dialog of the untitled document (titled with the
        # document's name alone) opened with Ctrl+P, its window in $d, with
        # its more options shown; `at X Y` clicks at a point of it and
        # `field X Y TEXT` types into the field there.
        print_dialog() {
            dialog() {
                for d in $(ids); do
                    [ "$(xdotool getwindowname $d 2>/dev/null)" = Untitled ] && { echo $d; return 0; }
                done
                return 1
            }
            xdotool key --clearmodifiers ctrl+p
            wait_for $window_wait dialog >/dev/null || { echo "NO-PRINT-DIALOG"; exit 5; }
            d=$(dialog)
            focus $d || { echo "NO-FOCUS-PRINT-DIALOG"; exit 5; }
            xdotool key --clearmodifiers alt+o; sleep 1
            geometry $d
        }
        # The print dialog opened by print_dialog has closed (the document
        # window carries the same name).
        print_dialog_gone() { ! ids | grep -qx "$d"; }
        # The editor pop-up at the left of the untitled document's status
        # bar: opened with a click, an item chosen with $1 and Return, the
        # editor $2 shown.
        choose_editor() {
            document_window Untitled || { echo "NO-FOCUS-BEFORE-$2"; exit 5; }
            xdotool mousemove $(( X + 81 )) $(( Y + HEIGHT - 14 )) click 1; sleep 1
            xdotool key --clearmodifiers $1; sleep 0.3
            xdotool key --clearmodifiers Return
            shown_editor() {
                for e in $(ids); do
                    case "$(xdotool getwindowname $e 2>/dev/null)" in
                        "Untitled - $1" | "Untitled - $1*") return 0 ;;
                    esac
                done
                return 1
            }
            wait_for $window_wait shown_editor "$2" || {
                running || { echo "ENDED-CHOOSING-$2"; exit 5; }
                echo "NOT-SHOWN-$2"; exit 5; }
            stays 1 || { echo "ENDED-CHOOSING-$2"; exit 5; }
            echo "SHOWN-$2"
        }
        # A text frame from ($1, $2) to ($3, $4) around the centre reading
        # "Running Head page " and a page-number field, inserted from the
        # frame's context menu (Insert Field > Page Number).
        running_head() {
            text_frame $1 $2 $3 $4 "Running Head page "
            xdotool click 3; sleep 1
            xdotool key --clearmodifiers Down Down Down Right; sleep 0.5
            xdotool key --clearmodifiers Return; sleep 0.5
            xdotool key Escape; sleep 0.5
        }
        # Ctrl+Q in the focused document window, the unsaved document not
        # saved (the alert's Don't Save): the program ends.
        quit_without_saving() {
            xdotool key --clearmodifiers ctrl+q
            sleep 2; xdotool key --clearmodifiers Tab Tab space
            wait_for 30 ended || kill $pid
        }
        at() { xdotool mousemove $(( X + $1 )) $(( Y + $2 )) click 1; sleep 0.3; }
        field() { at $1 $2; xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 "$3"; xdotool key Tab; sleep 0.2; }
)SH");

// A picture to place: a photograph's worth of colour.
QString picture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(40, 110, 190));
    QPainter painter(&image);
    painter.fillRect(60, 60, 200, 120, QColor(230, 160, 40));
    painter.end();
    const QString path = testsupport::temporaryFolder() + "/picture.png";
    image.save(path);
    return path;
}

QString textOf(const QString &pdf)
{
    QString text;
    testsupport::runProgram("pdftotext", {pdf, "-"}, &text);
    return text.simplified();
}

// The text of each page of a PDF, its white space made simple.
QStringList pageTexts(const QString &pdf)
{
    QString info;
    testsupport::runProgram("pdfinfo", {pdf}, &info);
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    QStringList texts;
    for (int page = 1; match.hasMatch() && page <= match.captured(1).toInt(); ++page) {
        QString text;
        testsupport::runProgram(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"},
            &text);
        texts << text.simplified();
    }
    return texts;
}

// A new folder for the files of one walk.
QString walkFolder(const QString &name)
{
    const QString folder = testsupport::temporaryFolder() + '/' + name;
    QDir().mkpath(folder);
    return folder;
}

bool haveTools()
{
    return testsupport::haveProgram("xdotool") && testsupport::haveProgram("openbox") &&
           testsupport::haveProgram("pdftotext");
}

} // namespace

namespace {

struct FlyerWalk
{
    QString document, pdf;
    std::optional<programscript::Run> run;
};

// The flyer's walk (see below), run once for every test that looks at it.
const FlyerWalk &flyerWalk()
{
    static const FlyerWalk walk = [] {
        FlyerWalk done;
        if (!haveTools())
            return done;

        const QString folder = testsupport::temporaryFolder();
        done.document = folder + "/Flyer.sorvina";
        done.pdf = folder + "/Flyer.pdf";
        const QString shot = testsupport::screenshotPath("walk-flyer.png");
        const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
            doc=$2; pdf=$3; picture=$4; shot=$5
            start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
            launch "$1"
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
            welcome_option 2 || { echo "NO-WELCOME-FOCUS"; exit 3; }
            wait_for $window_wait named Open >/dev/null || { echo "NO-OPEN-PANEL"; exit 3; }
            focus $(named Open) || { echo "NO-FOCUS-OPEN"; exit 3; }
            xdotool key --clearmodifiers Escape
            wait_for $window_wait gone Open || { echo "OPEN-PANEL-STAYS"; exit 3; }
            stays 2 || { echo "ENDED-AFTER-OPEN-PANEL"; exit 3; }
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AFTER-OPEN-PANEL"; exit 3; }
            echo "OPEN-PANEL-CANCELLED"

            new_document_from_welcome
            text_frame -200 -220 100 -120 "Summer Fair on the Green"
            xdotool key Escape; sleep 0.5
            echo "TEXT-TYPED"
            xdotool key m; sleep 0.5
            drag $(( cx - 200 )) $(( cy - 90 )) $(( cx - 80 )) $(( cy + 10 ))
            echo "RECTANGLE-DRAWN"
            place_picture $(( cx - 60 )) $(( cy - 90 )) $(( cx + 140 )) $(( cy + 60 )) "$picture" Untitled
            # The document takes input again: the select tool and a click.
            xdotool key v; sleep 0.3
            xdotool mousemove $(( cx + 300 )) $(( cy + 250 )) click 1; sleep 0.5
            echo "IMAGE-PLACED"
            xdotool windowraise $w; sleep 0.5
            settled_shot $w "$shot"

            save_as
            wait_for $window_wait named Flyer >/dev/null || { echo "NOT-RENAMED"; exit 8; }
            echo "SAVED"
            saved=$(stat -c %Y%N "$doc/Contents/Resources/content.qdk")

            document_window Flyer || { echo "NO-FOCUS-FLYER"; exit 9; }
            xdotool key m; sleep 0.5
            drag $(( cx + 100 )) $(( cy + 80 )) $(( cx + 200 )) $(( cy + 160 ))
            question() {
                for q in $(ids); do
                    case "$(xdotool getwindowname $q 2>/dev/null)" in
                        Flyer* | Tools | Inspector*) ;;
                        *) echo $q; return 0 ;;
                    esac
                done
                return 1
            }
            no_question() { ! question >/dev/null; }
            xdotool key --clearmodifiers ctrl+q
            wait_for $window_wait question >/dev/null || { echo "NO-QUESTION"; exit 9; }
            echo "QUIT-ASKED"
            focus $(question) || { echo "NO-FOCUS-QUESTION"; exit 9; }
            xdotool key --clearmodifiers Escape
            wait_for $window_wait no_question || { echo "QUESTION-STAYS"; exit 9; }
            stays 3 || { echo "ENDED-AFTER-CANCEL"; exit 9; }
            named Flyer >/dev/null || { echo "DOCUMENT-GONE"; exit 9; }
            echo "QUIT-CANCELLED"
            focus $(named Flyer) || { echo "NO-FOCUS-AGAIN"; exit 10; }
            xdotool key --clearmodifiers ctrl+q
            wait_for $window_wait question >/dev/null || { echo "NO-QUESTION-AGAIN"; exit 10; }
            focus $(question) || { echo "NO-FOCUS-QUESTION-AGAIN"; exit 10; }
            xdotool key --clearmodifiers Return
            wait_for 30 ended || { echo "STILL-RUNNING"; exit 10; }
            [ "$(stat -c %Y%N "$doc/Contents/Resources/content.qdk")" != "$saved" ] || { echo "NOT-SAVED-AT-QUIT"; exit 10; }
            echo "QUIT-SAVED"

            reopen_through_welcome "$1" "$doc" Flyer
            save_as_pdf "$pdf"
            echo "EXPORTED"
            quit Flyer || { echo "STILL-RUNNING-AT-END"; exit 13; }
            wait $pid
            echo "EXIT $?"
        )SH");
        done.run =
            programscript::runOnXServer(script, {done.document, done.pdf, picture(), shot}, 900000);
        return done;
    }();
    return walk;
}

} // namespace

// A flyer from start to end: launch; the welcome window's Open panel
// cancelled (the program keeps running); a new document; a text frame typed;
// a rectangle drawn; a picture placed through the image tool's import panel
// (no window is left blocking the document); saved; Quit with an unsaved
// change asks (Cancel keeps the program running, Save saves and ends it);
// relaunched and reopened through the open panel; its PDF gives the text
// back. The program prints nothing but its notes of a normal run.
TEST(Walk, AFlyerIsMadeSavedReopenedAndExported)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const FlyerWalk &walk = flyerWalk();
    const auto &run = walk.run;
    const QString &document = walk.document;
    const QString &pdf = walk.pdf;
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    EXPECT_EQ(run->code, 0) << run->report;
    for (const char *step :
         {"OPEN-PANEL-CANCELLED", "NEW-DOCUMENT", "TEXT-TYPED", "RECTANGLE-DRAWN", "IMAGE-PLACED",
          "SAVED", "QUIT-ASKED", "QUIT-CANCELLED", "QUIT-SAVED", "REOPENED", "EXPORTED", "EXIT 0"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    // The saved document holds the text typed in the walk.
    EXPECT_EQ(testsupport::plistlibEval(document + "/Contents/Resources/content.qdk",
                                        "'Summer Fair on the Green' in repr(plist['$objects'])"),
              QStringLiteral("True"));
    EXPECT_TRUE(textOf(pdf).contains("Summer Fair on the Green")) << textOf(pdf).toStdString();
}

// Normal use prints nothing but the program's notes of a normal run.
TEST(Walk, TheWalkPrintsNoWarnings)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const auto &run = flyerWalk().run;
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("EXIT 0")) << run->report;
    const QStringList noise = programscript::unexpectedOutput(run->programLog);
    EXPECT_TRUE(noise.isEmpty()) << "the walk printed:\n" << noise.join('\n').toStdString();
}

// Ctrl+B in a text frame makes the selected text bold: the PDF of the
// document draws it with a bold face.
TEST(Walk, CtrlBMakesTypedTextBold)
{
    if (!haveTools() || !testsupport::haveProgram("pdffonts"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString pdf = testsupport::temporaryFolder() + "/Bold.pdf";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        pdf=$2
        start_in_new_document "$1"
        text_frame -200 -220 100 -120 "Bold Headline"
        xdotool key --clearmodifiers ctrl+a; sleep 0.3
        xdotool key --clearmodifiers ctrl+b; sleep 0.5
        xdotool key Escape; sleep 0.5
        echo "MADE-BOLD"
        save_as_pdf "$pdf"
        echo "EXPORTED"
        focus $w; xdotool key --clearmodifiers ctrl+q
        # The unsaved document: Don't Save.
        sleep 2; xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || kill $pid
    )SH");
    const auto run = programscript::runOnXServer(script, {pdf}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("EXPORTED")) << run->report;
    EXPECT_TRUE(textOf(pdf).contains("Bold Headline")) << textOf(pdf).toStdString();
    QString fonts;
    testsupport::runProgram("pdffonts", {pdf}, &fonts);
    EXPECT_TRUE(fonts.contains("Bold")) << fonts.toStdString();
}

// A drag from a text frame's out-port "+" to a second frame links them: the
// text that does not fit the first frame runs on in the second, and the PDF
// shows it.
TEST(Walk, ADragFromTheOutPortLinksTwoFrames)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const QString pdf = testsupport::temporaryFolder() + "/Linked.pdf";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        pdf=$2
        start_in_new_document "$1"
        # A small frame whose text runs over, and an empty frame beside it.
        text_frame -200 -220 -70 -180 "First words fill the frame, then more words run over into a second frame: Overflowing"
        xdotool key Escape; sleep 0.5
        xdotool key t; sleep 0.5
        drag $(( cx + 20 )) $(( cy - 220 )) $(( cx + 200 )) $(( cy - 60 ))
        xdotool key Escape; sleep 0.5
        # Selected, the first frame shows its ports: the out-port sits on its
        # right edge, a quarter of its height above its bottom.
        xdotool key v; sleep 0.3
        xdotool mousemove $(( cx - 135 )) $(( cy - 200 )) click 1; sleep 0.5
        drag $(( cx - 70 )) $(( cy - 190 )) $(( cx + 110 )) $(( cy - 140 ))
        echo "DRAGGED"
        save_as_pdf "$pdf"
        echo "EXPORTED"
        focus $w; xdotool key --clearmodifiers ctrl+q
        sleep 2; xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || kill $pid
    )SH");
    const auto run = programscript::runOnXServer(script, {pdf}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("EXPORTED")) << run->report;
    EXPECT_TRUE(textOf(pdf).contains("Overflowing")) << textOf(pdf).toStdString();
}

// Printing to a file with marks and zero bleed set in the print dialog's
// layout tab: that print has its marks around the page (the media box is
// larger than the trim box) and no bleed (the bleed box is the trim box).
// A new document starts with the document's default print settings, so the
// marks turned on in the dialog are the default kinds of marks.
TEST(Walk, PrintingToAFileUsesTheMarksAndBleedOfTheDialog)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString pdf = testsupport::temporaryFolder() + "/Printed.pdf";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        pdf=$2
        start_in_new_document "$1"
        text_frame -120 -220 180 -120 "Printed with marks"
        xdotool key Escape; sleep 0.5
        print_dialog
        # The output file; the layout tab: marks on, 6 pt off the page,
        # 12 pt long, and every bleed 0.
        field 239 117 "$pdf"
        at 179 160
        at 40 313
        field 258 369 6
        field 258 398 12
        for y in 427 456 485 514; do field 258 $y 0; done
        xdotool key --clearmodifiers alt+p
        wait_for 60 test -s "$pdf" || { echo "NOT-PRINTED"; exit 6; }
        wait_for $window_wait print_dialog_gone || { echo "PRINT-DIALOG-STAYS"; exit 6; }
        echo "PRINTED"
        document_window Untitled || { echo "NO-FOCUS-AFTER-PRINT"; exit 7; }
        xdotool key --clearmodifiers ctrl+q
        sleep 2; xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || kill $pid
    )SH");
    const auto run = programscript::runOnXServer(script, {pdf}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("PRINTED")) << run->report;
    QString boxes;
    testsupport::runProgram("pdfinfo", {"-box", pdf}, &boxes);
    const auto box = [&](const QString &name) {
        for (const QString &line : boxes.split('\n'))
            if (line.startsWith(name + ":")) {
                const QStringList v = line.mid(name.size() + 1).simplified().split(' ');
                return v.size() == 4 ? QList<double>{v[0].toDouble(), v[1].toDouble(),
                                                     v[2].toDouble(), v[3].toDouble()}
                                     : QList<double>{};
            }
        return QList<double>{};
    };
    const QList<double> media = box("MediaBox"), trim = box("TrimBox"), bleed = box("BleedBox");
    ASSERT_EQ(media.size(), 4) << boxes.toStdString();
    ASSERT_EQ(trim.size(), 4) << boxes.toStdString();
    ASSERT_EQ(bleed.size(), 4) << boxes.toStdString();
    // Marks 6 pt off the page and 12 pt long need 18 pt around it.
    EXPECT_GE(trim[0] - media[0], 18 - 0.01) << boxes.toStdString();
    EXPECT_GE(media[2] - trim[2], 18 - 0.01) << boxes.toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(bleed[i], trim[i], 0.01) << boxes.toStdString();
}

// Printing pages 2 to 3 of a document of three to a file through the print
// dialog: the file holds those two pages alone. Before, a print to a file
// held every page whatever the range.
TEST(Walk, PrintingToAFileKeepsToThePagesChosenInTheDialog)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString pdf = testsupport::temporaryFolder() + "/Range.pdf";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        pdf=$2
        start_in_new_document "$1"
        # Two pages more.
        xdotool key --clearmodifiers alt+g; sleep 0.5; xdotool key i
        wait_for $window_wait named "Insert Pages" >/dev/null || { echo "NO-INSERT-DIALOG"; exit 4; }
        focus $(named "Insert Pages") || { echo "NO-FOCUS-INSERT"; exit 4; }
        xdotool type --delay 10 2
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Insert Pages" || { echo "INSERT-DIALOG-STAYS"; exit 4; }
        document_window Untitled || { echo "NO-FOCUS-AFTER-INSERT"; exit 4; }
        echo "PAGES-INSERTED"
        print_dialog
        # The output file; the copies tab: pages from 2 to 3.
        field 239 117 "$pdf"
        at 37 241
        field 149 241 2
        field 257 241 3
        xdotool key --clearmodifiers alt+p
        wait_for 60 test -s "$pdf" || { echo "NOT-PRINTED"; exit 6; }
        # The dialog goes (the document window keeps the same title).
        wait_for $window_wait print_dialog_gone || { echo "PRINT-DIALOG-STAYS"; exit 6; }
        echo "PRINTED"
        document_window Untitled || { echo "NO-FOCUS-AFTER-PRINT"; exit 7; }
        xdotool key --clearmodifiers ctrl+q
        sleep 2; xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || kill $pid
    )SH");
    const auto run = programscript::runOnXServer(script, {pdf}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("PAGES-INSERTED")) << run->report;
    ASSERT_TRUE(run->out.contains("PRINTED")) << run->report;
    QString info;
    testsupport::runProgram("pdfinfo", {pdf}, &info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << info.toStdString();
}

// The tool box and the inspector dragged by their title bars to new places
// come back there when the program is launched again, with the windows of
// the last run restored and without them.
TEST(Walk, PanelsComeBackWhereTheUserLeftThem)
{
    if (!haveTools() || !testsupport::haveProgram("xwininfo"))
        GTEST_SKIP() << "needs xdotool, openbox and xwininfo";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        # Both panels shown, and where they stand now with their size, as
        # "X Y WIDTH HEIGHT".
        panels_shown() { named Tools >/dev/null && named Inspector >/dev/null; }
        at() { geometry $(named "$1"); echo "$X $Y $WIDTH $HEIGHT"; }
        start() {
            launch "$1"
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
            wait_for $window_wait panels_shown || { echo "NO-PANELS"; exit 3; }
            sleep 1
        }
        # Drags panel $1 by its title bar by ($2, $3).
        move() {
            geometry $(named "$1")
            drag $(( X + WIDTH / 2 )) $(( Y + 6 )) $(( X + WIDTH / 2 + $2 )) $(( Y + 6 + $3 ))
        }
        start "$1"
        echo "FIRST-TOOLS $(at Tools)"
        echo "FIRST-INSPECTOR $(at Inspector)"
        move Tools 140 90
        move Inspector -160 120
        tools=$(at Tools); inspector=$(at Inspector)
        echo "MOVED-TOOLS $tools"
        echo "MOVED-INSPECTOR $inspector"
        quit Sorvina || { echo "STILL-RUNNING"; exit 4; }
        start "$1"
        echo "RELAUNCHED-TOOLS $(at Tools)"
        echo "RELAUNCHED-INSPECTOR $(at Inspector)"
        quit Sorvina || { echo "STILL-RUNNING-AGAIN"; exit 5; }
        rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
        start "$1"
        echo "FRESH-TOOLS $(at Tools)"
        echo "FRESH-INSPECTOR $(at Inspector)"
        quit Sorvina || { echo "STILL-RUNNING-AT-END"; exit 6; }
        echo "DONE"
    )SH");
    const auto run = programscript::runOnXServer(script, {}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("DONE")) << run->report;
    const auto place = [&](const QString &name) {
        for (const QString &line : run->out.split('\n'))
            if (line.startsWith(name + ' ')) {
                const QStringList v = line.mid(name.size() + 1).split(' ');
                if (v.size() == 4)
                    return QPoint(v[0].toInt(), v[1].toInt());
            }
        return QPoint(-1, -1);
    };
    for (const char *panel : {"TOOLS", "INSPECTOR"}) {
        const QString name = QString::fromLatin1(panel);
        const QPoint first = place("FIRST-" + name), moved = place("MOVED-" + name);
        // The drag moved the panel at all.
        ASSERT_GT((moved - first).manhattanLength(), 100) << panel << run->report;
        EXPECT_EQ(place("RELAUNCHED-" + name), moved) << panel << run->report;
        EXPECT_EQ(place("FRESH-" + name), moved) << panel << run->report;
    }
}

// With windows kept on quit, every panel left open comes back at the next
// launch where the user left it: the tool box, the inspector (on the tab
// chosen last), the preferences window and the document info panel, though
// a launch shows neither of the last two by itself.
TEST(Walk, PanelsLeftOpenComeBackAtTheNextLaunch)
{
    if (!haveTools() || !testsupport::haveProgram("xwininfo") ||
        !testsupport::haveProgram("convert"))
        GTEST_SKIP() << "needs xdotool, openbox, xwininfo and ImageMagick";
    const QString folder = walkFolder("panels-kept-walk");
    const QString config = folder + "/config";
    QDir(config).removeRecursively();
    QDir().mkpath(config + "/Sorvina");
    {
        // The user's choice to keep windows on quit.
        QFile defaults(config + "/Sorvina/org.vrn.sorvina.plist");
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\"><dict>"
                       "<key>NSQuitAlwaysKeepsWindows</key><true/>"
                       "</dict></plist>\n");
    }
    const QString shot = testsupport::screenshotPath("walk-panels-kept.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        config=$2; shot=$3
        export XDG_CONFIG_HOME=$config
        panels_shown() { named Tools >/dev/null && named Inspector >/dev/null; }
        all_shown() { panels_shown && named "$prefs" >/dev/null && named "Document Info" >/dev/null; }
        at() { geometry $(named "$1"); echo "$X $Y $WIDTH"; }
        # Window $1 moved to ($2, $3) through the window manager.
        put() {
            xdotool windowmove --sync $(named "$1") $2 $3 >/dev/null 2>&1
            sleep 0.5
        }
        # The md5 of the inspector's tab strip, the top 36 rows of its content.
        tabs() {
            local i=$(named Inspector)
            geometry $i
            import -window $i png:- 2>/dev/null | convert - -crop ${WIDTH}x36+0+0 +repage rgb:- | md5sum | cut -c1-32
        }
        start_afresh "$1"
        wait_for $window_wait panels_shown || { echo "NO-PANELS"; exit 3; }
        sleep 1
        echo "TABS-DEFAULT $(tabs)"
        # Another inspector tab (text, 152 points from the inspector's left).
        geometry $(named Inspector)
        xdotool mousemove $(( X + 152 )) $(( Y + 29 )) click 1; sleep 1
        echo "TABS-CHOSEN $(tabs)"
        focus $(named Sorvina) || { echo "NO-FOCUS-WELCOME"; exit 4; }
        before=$(ids)
        xdotool key --clearmodifiers ctrl+comma
        wait_for $window_wait newer "$before" >/dev/null || { echo "NO-PREFERENCES"; exit 4; }
        prefs=$(xdotool getwindowname $(newer "$before" | head -1))
        echo "PREFERENCES $prefs"
        focus $(named Sorvina) || { echo "NO-FOCUS-WELCOME-AGAIN"; exit 4; }
        # File > Show Document Info: from the menu's end, above Quit (the
        # document's Export, Save as PDF and Print are off without one).
        xdotool key --clearmodifiers alt+f; sleep 0.5
        xdotool key --clearmodifiers Up; sleep 0.3
        xdotool key --clearmodifiers Up; sleep 0.3
        xdotool key --clearmodifiers Return
        wait_for $window_wait named "Document Info" >/dev/null || { echo "NO-DOCUMENT-INFO"; exit 4; }
        sleep 1
        # (Each where it fits on the screen whole: a window that would reach
        # past the screen's edge comes back moved inside it.)
        put Tools 90 420
        put Inspector 1180 150
        put "$prefs" 520 640
        put "Document Info" 260 160
        for name in Tools Inspector "$prefs" "Document Info"; do
            echo "LEFT $name|$(at "$name")"
        done
        focus $(named Sorvina) || { echo "NO-FOCUS-WELCOME-TO-QUIT"; exit 5; }
        xdotool key --clearmodifiers ctrl+q
        wait_for 30 ended || { echo "STILL-RUNNING"; exit 5; }
        echo "QUIT"
        launch "$1"
        wait_for $launch_wait all_shown || { echo "NOT-ALL-BACK"; for w in $(ids); do echo "SHOWN $(xdotool getwindowname $w)"; done; exit 6; }
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AT-RELAUNCH"; exit 6; }
        sleep 2
        for name in Tools Inspector "$prefs" "Document Info"; do
            echo "BACK $name|$(at "$name")"
        done
        echo "TABS-BACK $(tabs)"
        import -window root "$shot" 2>/dev/null
        focus $(named Sorvina) || { echo "NO-FOCUS-AT-END"; exit 7; }
        xdotool key --clearmodifiers ctrl+q
        wait_for 30 ended || { echo "STILL-RUNNING-AT-END"; exit 7; }
        echo "DONE"
    )SH");
    const auto run = programscript::runOnXServer(script, {config, shot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("DONE")) << run->report;
    const auto value = [&](const QString &prefix) {
        for (const QString &line : run->out.split('\n'))
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        return QString();
    };
    const QString preferences = value("PREFERENCES ");
    ASSERT_FALSE(preferences.isEmpty()) << run->report;
    for (const QString &name : {QStringLiteral("Tools"), QStringLiteral("Inspector"), preferences,
                                QStringLiteral("Document Info")}) {
        const QString left = value("LEFT " + name + '|');
        ASSERT_FALSE(left.isEmpty()) << name.toStdString() << run->report;
        EXPECT_EQ(value("BACK " + name + '|'), left) << name.toStdString() << run->report;
    }
    // The inspector shows the tab chosen last, not its first one.
    ASSERT_NE(value("TABS-CHOSEN "), value("TABS-DEFAULT ")) << run->report;
    EXPECT_EQ(value("TABS-BACK "), value("TABS-CHOSEN ")) << run->report;
    EXPECT_TRUE(programscript::unexpectedOutput(run->programLog).isEmpty()) << run->report;
}

// At the first launch the tool box shows its whole title, and the first
// document window stands beside the tool box and the inspector: none covers
// another (the document's left ruler stays in sight), and the document's
// title bar is on the screen. The picture of the screen shows them.
TEST(Walk, TheFirstDocumentWindowStandsBesideThePanels)
{
    if (!haveTools() || !testsupport::haveProgram("xwininfo"))
        GTEST_SKIP() << "needs xdotool, openbox and xwininfo";
    const QString shot = testsupport::screenshotPath("walk-first-document.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        shot=$2
        # A first launch: no settings of an earlier run (window frames).
        export XDG_CONFIG_HOME=$3
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        welcome_option 0 || { echo "NO-WELCOME-FOCUS"; exit 4; }
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
        focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
        xdotool key --clearmodifiers Return
        wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 4; }
        sleep 2
        for name in Tools Inspector Untitled; do
            geometry $(named $name)
            echo "AT $name $X $Y $WIDTH $HEIGHT"
        done
        geometry $(xwininfo -root | awk '/Window id/ { print $4 }')
        echo "AT screen $X $Y $WIDTH $HEIGHT"
        import -window root "$shot" 2>/dev/null
        focus $(named Untitled) || { echo "NO-FOCUS-UNTITLED"; exit 5; }
        xdotool key --clearmodifiers ctrl+q
        wait_for 30 ended || kill $pid
        echo "DONE"
    )SH");
    const QString config = testsupport::temporaryFolder() + "/first-launch-config";
    const auto run = programscript::runOnXServer(script, {shot, config}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("DONE")) << run->report;
    const auto rect = [&](const QString &name) {
        for (const QString &line : run->out.split('\n'))
            if (line.startsWith("AT " + name + ' ')) {
                const QStringList v = line.split(' ');
                if (v.size() == 6)
                    return QRect(v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toInt());
            }
        return QRect();
    };
    const QRect tools = rect("Tools"), inspector = rect("Inspector"), document = rect("Untitled");
    ASSERT_FALSE(tools.isEmpty()) << run->report;
    ASSERT_FALSE(inspector.isEmpty()) << run->report;
    ASSERT_FALSE(document.isEmpty()) << run->report;
    // The title "Tools" between the margins the title bar keeps for its two
    // buttons (20 points on each side), in its 11-point face.
    QFont titleFont(QStringLiteral("sans-serif"));
    titleFont.setPixelSize(11);
    EXPECT_GE(tools.width(), 40 + QFontMetrics(titleFont).horizontalAdvance("Tools"))
        << run->report;
    EXPECT_FALSE(tools.intersects(document)) << run->report;
    EXPECT_FALSE(inspector.intersects(document)) << run->report;
    EXPECT_FALSE(tools.intersects(inspector)) << run->report;
    // The document window's title bar above it is on the screen, and the
    // window within the screen.
    const QRect screen = rect("screen");
    ASSERT_FALSE(screen.isEmpty()) << run->report;
    EXPECT_GE(document.top(), 10) << run->report;
    EXPECT_TRUE(screen.contains(document)) << run->report;
}

// A document window that the user sized and moved comes back in exactly that
// frame, menu bar included, at every later launch: it neither falls back to
// a default size nor grows by the menu bar's height each time.
TEST(Walk, ADocumentWindowComesBackInItsSavedFrame)
{
    if (!haveTools() || !testsupport::haveProgram("xwininfo"))
        GTEST_SKIP() << "needs xdotool, openbox and xwininfo";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        # Settings of this test alone: the frame saved by its first run.
        export XDG_CONFIG_HOME=$2
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        # Launches the program and makes a new document from the welcome
        # window; its window is $w.
        open_untitled() {
            launch "$1"
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
            welcome_option 0 || { echo "NO-WELCOME-FOCUS"; exit 4; }
            wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
            focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
            xdotool key --clearmodifiers Return
            wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 4; }
            sleep 1
            w=$(named Untitled)
        }
        leave() {
            focus $w || { echo "NO-FOCUS-UNTITLED"; exit 5; }
            xdotool key --clearmodifiers ctrl+q
            wait_for 30 ended || { echo "STILL-RUNNING"; exit 5; }
        }
        open_untitled "$1"
        xdotool windowsize --sync $w 760 520 >/dev/null 2>&1
        xdotool windowmove --sync $w 400 150 >/dev/null 2>&1
        sleep 1
        geometry $w
        echo "AT set $X $Y $WIDTH $HEIGHT"
        leave
        for run in 1 2 3; do
            open_untitled "$1"
            geometry $w
            echo "AT run$run $X $Y $WIDTH $HEIGHT"
            leave
        done
        echo "DONE"
    )SH");
    const QString config = testsupport::temporaryFolder() + "/saved-frame-config";
    const auto run = programscript::runOnXServer(script, {config}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("DONE")) << run->report;
    const auto rect = [&](const QString &name) {
        for (const QString &line : run->out.split('\n'))
            if (line.startsWith("AT " + name + ' ')) {
                const QStringList v = line.split(' ');
                if (v.size() == 6)
                    return QRect(v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toInt());
            }
        return QRect();
    };
    const QRect set = rect("set");
    // The window took the size given it (not the default one).
    ASSERT_EQ(set.size(), QSize(760, 520)) << run->report;
    for (const char *each : {"run1", "run2", "run3"})
        EXPECT_EQ(rect(QString::fromLatin1(each)), set) << each << run->report;
}

// A photo book from start to end: the new-document window's photo-book kind
// chosen with the mouse; the book is made with its cover (a hard cover of
// 24 pages by the photo-book defaults), saved, relaunched and reopened, and
// its PDF holds the cover sheet, with the cover's size and bleed, before
// the book's pages.
TEST(Walk, APhotoBookIsMadeSavedReopenedAndExported)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString folder = testsupport::temporaryFolder();
    const QString document = folder + "/Book.sorvina";
    const QString pdf = folder + "/Book.pdf";
    const QString shot = testsupport::screenshotPath("walk-photo-book.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        doc=$2; pdf=$3; shot=$4
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        focus $(named Sorvina) || { echo "NO-FOCUS"; exit 3; }
        xdotool key --clearmodifiers ctrl+n
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
        a=$(named "New Document")
        # Beside the welcome window, which would take the click.
        xdotool windowmove --sync $a 60 600 >/dev/null 2>&1
        focus $a || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
        geometry $a
        # The second kind in the list, below the column title.
        xdotool mousemove $(( X + 80 )) $(( Y + 102 )) click 1; sleep 1
        echo "PHOTO-BOOK-CHOSEN"
        xdotool key --clearmodifiers Return
        wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 5; }
        document_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 5; }
        sleep 1
        settled_shot $w "$shot"
        echo "NEW-PHOTO-BOOK"
        save_as
        wait_for $window_wait named Book >/dev/null || { echo "NOT-RENAMED"; exit 6; }
        echo "SAVED"
        quit Book || { echo "STILL-RUNNING"; exit 6; }

        reopen_through_welcome "$1" "$doc" Book
        save_as_pdf "$pdf"
        echo "EXPORTED"
        quit Book || { echo "STILL-RUNNING-AT-END"; exit 9; }
        wait $pid
        echo "EXIT $?"
    )SH");
    const auto run = programscript::runOnXServer(script, {document, pdf, shot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    EXPECT_EQ(run->code, 0) << run->report;
    for (const char *step :
         {"PHOTO-BOOK-CHOSEN", "NEW-PHOTO-BOOK", "SAVED", "REOPENED", "EXPORTED", "EXIT 0"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    EXPECT_TRUE(programscript::unexpectedOutput(run->programLog).isEmpty()) << run->report;
    EXPECT_EQ(
        testsupport::plistlibEval(document + "/Contents/Resources/content.qdk",
                                  "'vrn.org/Sorvina/AlbarindDomain' in repr(plist['$objects'])"),
        QStringLiteral("True"));
    // The cover sheet, then the 24 pages.
    QString info;
    testsupport::runProgram("pdfinfo", {"-box", "-f", "1", "-l", "2", pdf}, &info);
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+25\\b"))) << info.toStdString();
    const auto box = [&](int page, const QString &name) {
        const QRegularExpression line(
            QStringLiteral(
                "Page\\s+%1\\s+%2:\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)")
                .arg(page)
                .arg(name));
        const auto match = line.match(info);
        QList<double> values;
        for (int i = 1; match.hasMatch() && i <= 4; ++i)
            values << match.captured(i).toDouble();
        return values;
    };
    const QList<double> coverTrim = box(1, "TrimBox"), coverBleed = box(1, "BleedBox");
    const QList<double> pageTrim = box(2, "TrimBox"), pageBleed = box(2, "BleedBox");
    ASSERT_EQ(coverTrim.size(), 4) << info.toStdString();
    ASSERT_EQ(coverBleed.size(), 4) << info.toStdString();
    ASSERT_EQ(pageTrim.size(), 4) << info.toStdString();
    ASSERT_EQ(pageBleed.size(), 4) << info.toStdString();
    EXPECT_NEAR(coverTrim[2] - coverTrim[0], 1176.4, 0.02);
    EXPECT_NEAR(coverTrim[3] - coverTrim[1], 793.7, 0.02);
    EXPECT_NEAR(coverTrim[0] - coverBleed[0], 51.0236, 0.02);
    EXPECT_NEAR(pageTrim[2] - pageTrim[0], 552.76, 0.02);
    EXPECT_NEAR(pageTrim[0] - pageBleed[0], 8.5039, 0.02);
}

// A dialog of the Pages menu is left with Escape and with the window
// manager's close (Alt+F4, as the close button): each time it goes, the
// program keeps running and the document window takes the keyboard again.
// Before, the close left the hidden dialog's modal session running and the
// program took no more input.
TEST(Walk, APagesMenuDialogIsLeftWithEscapeAndTheCloseButton)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        shot=$2
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        # Without the windows an earlier launch left.
        rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        # A layout document (the assistant keeps the kind chosen last, and a
        # photo book has no master pages of its own to add).
        new_layout_document
        # Pages > New Master Page..., then the way out named by $1.
        master_dialog() {
            document_window Untitled || { echo "NO-FOCUS-DOCUMENT-$1"; exit 4; }
            # The menu may open late on a loaded machine: asked again then.
            for try in 1 2 3; do
                xdotool key --clearmodifiers alt+g; sleep 1
                xdotool key --clearmodifiers m
                wait_for 5 named "New Master Page" >/dev/null && break
                xdotool key --clearmodifiers Escape; sleep 0.5
            done
            named "New Master Page" >/dev/null || {
                import -window root "$shot" 2>/dev/null; echo "NO-DIALOG-$1"; exit 5; }
            focus $(named "New Master Page") || { echo "NO-FOCUS-DIALOG-$1"; exit 5; }
            sleep 0.5
            xdotool key --clearmodifiers $1
            wait_for $window_wait gone "New Master Page" || { echo "DIALOG-STAYS-$1"; exit 6; }
            stays 1 || { echo "ENDED-$1"; exit 6; }
            echo "LEFT-WITH-$1"
        }
        master_dialog Escape
        master_dialog alt+F4
        document_window Untitled || { echo "NO-FOCUS-AT-END"; exit 7; }
        echo "RESPONSIVE"
        xdotool key --clearmodifiers ctrl+q
        sleep 2; xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || kill $pid
    )SH");
    const QString shot = testsupport::screenshotPath("walk-pages-dialog-missing.png");
    const auto run = programscript::runOnXServer(script, {shot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"NEW-DOCUMENT", "LEFT-WITH-Escape", "LEFT-WITH-alt+F4", "RESPONSIVE"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
}

// Dialogs confirmed with Return from the field being edited, and the PDF
// panel's folder. Pages > New Master Page: a name typed over the one
// offered, Return creates the master page. Pages > Insert Pages: a page
// count typed into its first field, Return inserts the pages. The PDF panel of the untitled
// document opens in the user's documents folder; once the document is saved, beside it. Before,
// Return in a field only took its text and left the dialog waiting, and the panel opened in the
// folder the program was started from.
TEST(Walk, DialogsAreConfirmedWithReturnAndThePDFPanelOpensBesideTheDocument)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString folder = testsupport::temporaryFolder() + "/return-walk";
    const QString home = folder + "/home";
    QDir().mkpath(home + "/Documents");
    QDir().mkpath(folder + "/book");
    // Started from a folder of its own, which no panel should show.
    QDir().mkpath(folder + "/started-here");
    const QString document = folder + "/book/Book.sorvina";
    const QString shot = testsupport::screenshotPath("walk-return-dialog.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        doc=$2; shot=$3; home=$4; started=$5
        # The user's own folders, and defaults of this walk alone.
        export HOME=$home XDG_CONFIG_HOME=$home/.config
        cd "$started"
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
        launch "$1"
        wait_for 60 named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        new_layout_document
        # The PDF under a bare name: the panel's folder decides where.
        pdf_named() {
            document_window "$1" || { echo "NO-FOCUS-$2"; exit 5; }
            xdotool key --clearmodifiers alt+f; sleep 0.5
            xdotool key --clearmodifiers d
            wait_for $window_wait named Save >/dev/null || { echo "NO-PDF-PANEL-$2"; exit 5; }
            focus $(named Save) || { echo "NO-FOCUS-PDF-PANEL-$2"; exit 5; }
            xdotool key --clearmodifiers ctrl+a
            xdotool type --delay 10 "$2"
            panel_return Save || { echo "PDF-PANEL-STAYS-$2"; exit 5; }
            echo "PDF-$2"
        }
        pdf_named Untitled Before.pdf
        # Pages > $1 (the item's letter $2), the dialog titled $3.
        pages_dialog() {
            document_window Untitled || { echo "NO-FOCUS-DOCUMENT-$2"; exit 6; }
            for try in 1 2 3; do
                xdotool key --clearmodifiers alt+g; sleep 1
                xdotool key --clearmodifiers $1
                wait_for 5 named "$2" >/dev/null && break
                xdotool key --clearmodifiers Escape; sleep 0.5
            done
            named "$2" >/dev/null || { import -window root "$shot"; echo "NO-DIALOG-$1"; exit 6; }
            focus $(named "$2") || { echo "NO-FOCUS-DIALOG-$1"; exit 6; }
            sleep 0.5
        }
        pages_dialog m "New Master Page"
        # The name field edits its name, all selected: typed over.
        xdotool type --delay 20 "Chapter Opener"
        settled_shot $(named "New Master Page") "$shot"
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "New Master Page" || { echo "MASTER-DIALOG-STAYS"; exit 7; }
        echo "MASTER-PAGE-CREATED"
        pages_dialog i "Insert Pages"
        # The page count, the dialog's first field, has the keyboard.
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 20 "3"
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Insert Pages" || { echo "INSERT-DIALOG-STAYS"; exit 8; }
        echo "PAGES-INSERTED"
        document_window Untitled || { echo "NO-FOCUS-BEFORE-SAVE"; exit 9; }
        save_as
        wait_for $window_wait named Book >/dev/null || { echo "NOT-RENAMED"; exit 9; }
        echo "SAVED"
        pdf_named Book After.pdf
        quit Book || { echo "STILL-RUNNING"; exit 10; }
        echo "DONE"
    )SH");
    const auto run = programscript::runOnXServer(
        script, {document, shot, home, folder + "/started-here"}, 300000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"NEW-DOCUMENT", "PDF-Before.pdf", "MASTER-PAGE-CREATED",
                             "PAGES-INSERTED", "SAVED", "PDF-After.pdf", "DONE"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    const QString before = home + "/Documents/Before.pdf";
    const QString after = folder + "/book/After.pdf";
    EXPECT_TRUE(QFile::exists(before)) << "the untitled document's PDF went to Documents";
    EXPECT_TRUE(QFile::exists(after)) << "the saved document's PDF went beside it";
    EXPECT_TRUE(QDir(folder + "/started-here").isEmpty()) << "nothing in the working folder";
    EXPECT_EQ(testsupport::plistlibEval(document + "/Contents/Resources/content.qdk",
                                        "'Chapter Opener' in repr(plist['$objects'])"),
              QStringLiteral("True"));
    const auto pages = [](const QString &pdf) {
        QString info;
        testsupport::runProgram("pdfinfo", {pdf}, &info);
        const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    EXPECT_GT(pages(before), 0);
    EXPECT_EQ(pages(after), pages(before) + 3);
}

// Sheets take the keyboard as they open, with no click first. File >
// Document Setup: the page count typed at once replaces the count shown,
// Return sets the document up (its PDF has that many pages). File > Close
// with that change unsaved: the alert's default button, Save, has the
// keyboard, and Return opens the save panel; the document is saved and
// closes. Before, both sheets opened with nothing focused and the keys went
// nowhere.
TEST(Walk, SheetsTakeTheKeyboardAsTheyOpen)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString folder = testsupport::temporaryFolder() + "/sheet-walk";
    QDir().mkpath(folder);
    const QString document = folder + "/Sheets.sorvina";
    const QString pdf = folder + "/Sheets.pdf";
    const QString shot = testsupport::screenshotPath("walk-setup-sheet.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        doc=$2; pdf=$3; shot=$4
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        new_layout_document
        document_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 4; }
        # A window of the program other than the document and the panels
        # (an alert is titled with the program's name).
        sheet() {
            for s in $(ids); do
                case "$(xdotool getwindowname $s 2>/dev/null)" in
                    Untitled* | Sheets* | Tools | Inspector*) ;;
                    *) echo $s; return 0 ;;
                esac
            done
            return 1
        }
        no_sheet() { ! sheet >/dev/null; }
        xdotool key --clearmodifiers ctrl+shift+p
        wait_for $window_wait sheet >/dev/null || { echo "NO-SETUP-SHEET"; exit 5; }
        # The sheet is active once the window manager gives it the focus.
        wait_for $window_wait test "$(xdotool getwindowfocus)" = "$(sheet)" || { echo "SETUP-NOT-ACTIVE"; exit 5; }
        sleep 0.5
        xdotool type --delay 20 "5"
        settled_shot $(sheet) "$shot"
        xdotool key --clearmodifiers Return
        wait_for $window_wait no_sheet || { echo "SETUP-SHEET-STAYS"; exit 5; }
        echo "SET-UP"
        save_as_pdf "$pdf"
        echo "PDF"
        document_window Untitled || { echo "NO-FOCUS-BEFORE-CLOSE"; exit 6; }
        xdotool key --clearmodifiers ctrl+w
        wait_for $window_wait sheet >/dev/null || { echo "NO-CLOSE-ALERT"; exit 6; }
        wait_for $window_wait test "$(xdotool getwindowfocus)" = "$(sheet)" || { echo "ALERT-NOT-ACTIVE"; exit 6; }
        sleep 0.5
        xdotool key --clearmodifiers Return
        wait_for $window_wait named "Save As" >/dev/null || { echo "NO-SAVE-PANEL"; exit 7; }
        focus $(named "Save As") || { echo "NO-FOCUS-SAVE-PANEL"; exit 7; }
        caught_up || { echo "SAVE-PANEL-NOT-CAUGHT-UP"; exit 7; }
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 10 "$doc"
        panel_return "Save As" || { echo "SAVE-PANEL-STAYS"; exit 7; }
        wait_for $window_wait test -f "$doc/Contents/Resources/content.qdk" || { echo "NOT-SAVED"; exit 7; }
        wait_for $window_wait gone Sheets || { echo "NOT-CLOSED"; exit 7; }
        echo "SAVED-AND-CLOSED"
        running || { echo "ENDED"; exit 8; }
        kill $pid; wait $pid
        echo "DONE"
    )SH");
    const auto run = programscript::runOnXServer(script, {document, pdf, shot}, 300000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"NEW-DOCUMENT", "SET-UP", "PDF", "SAVED-AND-CLOSED", "DONE"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    QString info;
    testsupport::runProgram("pdfinfo", {pdf}, &info);
    EXPECT_TRUE(QRegularExpression("Pages:\\s+5\\b").match(info).hasMatch()) << info.toStdString();
}

// A running head on the master page: the editor pop-up of the status bar
// switched to the master pages and back with the keyboard, a text frame
// typed on the master with a page-number field from its context menu,
// pages inserted, and Pages > Page Numbering starting the book at 5. The
// PDF's pages read "page 5", "page 6" and "page 7". Before, an editor
// chosen in the pop-up with the keyboard ended the program, and the first
// page number typed into Page Numbering came out one lower.
TEST(Walk, AMasterPageRunningHeadNumbersThePagesFromTheFirstPageNumber)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const QString pdf = testsupport::temporaryFolder() + "/RunningHead.pdf";
    const QString shot = testsupport::screenshotPath("walk-running-head.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        pdf=$2; shot=$3
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        new_layout_document
        document_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 4; }
        choose_editor Down "Master Pages"
        document_window Untitled || { echo "NO-FOCUS-MASTER"; exit 6; }
        running_head -200 -300 200 -250
        echo "HEAD-TYPED"
        choose_editor Up "Layout Pages"
        xdotool key --clearmodifiers alt+g; sleep 0.5; xdotool key i
        wait_for $window_wait named "Insert Pages" >/dev/null || { echo "NO-INSERT-DIALOG"; exit 7; }
        focus $(named "Insert Pages") || { echo "NO-FOCUS-INSERT"; exit 7; }
        xdotool type --delay 10 2
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Insert Pages" || { echo "INSERT-DIALOG-STAYS"; exit 7; }
        echo "PAGES-INSERTED"
        document_window Untitled || { echo "NO-FOCUS-AFTER-INSERT"; exit 8; }
        xdotool key --clearmodifiers alt+g; sleep 0.5; xdotool key n
        wait_for $window_wait named "Page Numbering" >/dev/null || { echo "NO-NUMBERING-DIALOG"; exit 8; }
        focus $(named "Page Numbering") || { echo "NO-FOCUS-NUMBERING"; exit 8; }
        sleep 0.5
        settled_shot $(named "Page Numbering") "$shot"
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 10 5
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Page Numbering" || { echo "NUMBERING-DIALOG-STAYS"; exit 8; }
        echo "NUMBERED"
        document_window Untitled || { echo "NO-FOCUS-BEFORE-PDF"; exit 9; }
        save_as_pdf "$pdf"
        echo "EXPORTED"
        xdotool key --clearmodifiers ctrl+q
        sleep 2; xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || kill $pid
    )SH");
    const auto run = programscript::runOnXServer(script, {pdf, shot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"SHOWN-Master Pages", "HEAD-TYPED", "SHOWN-Layout Pages",
                             "PAGES-INSERTED", "NUMBERED", "EXPORTED"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    EXPECT_EQ(pageTexts(pdf),
              (QStringList{"Running Head page 5", "Running Head page 6", "Running Head page 7"}));
}

// A facing-pages book of four pages made in the new-document window (its
// first page a left page), a running head with a page-number field on the
// master's left page and a text on page 1. Page 1 dragged in Pages > Page
// Overview into the right half of page 2 goes after it: the pages pair
// anew (it is now a right page, without the left master's running head),
// and the running heads number the pages where they now stand. Undo puts
// the book back as it was, redo moves the page again; the PDF shows each.
TEST(Walk, APageDraggedInThePageOverviewMovesWithItsSpreadsAndNumbers)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString folder = walkFolder("page-move-walk");
    const QString shot = testsupport::screenshotPath("walk-page-overview-move.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        folder=$2; shot=$3
        # Settings of this walk alone: the new-document window's choices
        # stay here.
        export XDG_CONFIG_HOME=$folder/config
        start_afresh "$1"
        new_facing_book 4
        echo "NEW-BOOK"
        text_frame -200 -220 100 -120 "Opening page"
        xdotool key Escape; sleep 0.5
        choose_editor Down "Master Pages"
        document_window Untitled || { echo "NO-FOCUS-MASTER"; exit 6; }
        running_head -200 -300 200 -250
        choose_editor Up "Layout Pages"
        document_window Untitled || { echo "NO-FOCUS-LAYOUT"; exit 6; }
        save_as_pdf "$folder/Before.pdf"
        echo "MADE"
        xdotool key --clearmodifiers alt+g; sleep 1
        xdotool key --clearmodifiers o
        wait_for $window_wait named "Pages – Untitled" >/dev/null || { echo "NO-OVERVIEW"; exit 7; }
        o=$(named "Pages – Untitled")
        focus $o || { echo "NO-FOCUS-OVERVIEW"; exit 7; }
        geometry $o
        # The spreads stand in a row below the master list, 60 points wide
        # at most: page 1 at the left, page 2 beside it.
        drag $(( X + 22 )) $(( Y + 267 )) $(( X + 62 )) $(( Y + 267 ))
        settled_shot $o "$shot"
        echo "DRAGGED"
        document_window Untitled || { echo "NO-FOCUS-AFTER-DRAG"; exit 8; }
        save_as_pdf "$folder/Moved.pdf"
        xdotool key --clearmodifiers ctrl+z; sleep 0.5
        save_as_pdf "$folder/Undone.pdf"
        xdotool key --clearmodifiers ctrl+shift+z; sleep 0.5
        save_as_pdf "$folder/Redone.pdf"
        echo "EXPORTED"
        quit_without_saving
    )SH");
    const auto run = programscript::runOnXServer(script, {folder, shot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step :
         {"NEW-BOOK", "SHOWN-Master Pages", "SHOWN-Layout Pages", "MADE", "DRAGGED", "EXPORTED"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    const QStringList before = {"Running Head page 1 Opening page", "", "Running Head page 3", ""};
    const QStringList moved = {"Running Head page 1", "Opening page", "Running Head page 3", ""};
    EXPECT_EQ(pageTexts(folder + "/Before.pdf"), before);
    EXPECT_EQ(pageTexts(folder + "/Moved.pdf"), moved);
    EXPECT_EQ(pageTexts(folder + "/Undone.pdf"), before);
    EXPECT_EQ(pageTexts(folder + "/Redone.pdf"), moved);
}

// The inspector worked by keyboard alone. Window > Go to Inspector
// (Ctrl+Shift+I) gives the inspector the keyboard, its first control (the
// selected inspector's tab) ringed; Tab goes on to the Pages pane's add
// button, Space opens Insert Pages and Return inserts a page; Escape gives
// the keyboard back to the document window. Ctrl+I hides the inspector
// (the document keeps the keyboard) and shows it again with the keyboard.
// The PDF has the page more. Before, the inspector never took the keyboard
// unless clicked, and Tab went round the document window.
TEST(Walk, TheInspectorIsWorkedByKeyboard)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString folder = walkFolder("inspector-walk");
    const QString withKeyboard = testsupport::screenshotPath("walk-inspector-keyboard.png");
    const QString without = testsupport::screenshotPath("walk-inspector-no-keyboard.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        folder=$2; with=$3; without=$4
        start_in_new_document "$1"
        save_as_pdf "$folder/Before.pdf"
        has_keyboard() { test "$(xdotool getwindowfocus)" = "$(named "$1")"; }
        xdotool key --clearmodifiers ctrl+shift+i
        wait_for $window_wait has_keyboard Inspector || { echo "NO-KEYBOARD-IN-INSPECTOR"; exit 5; }
        caught_up || { echo "NOT-CAUGHT-UP"; exit 5; }
        settled_shot $(named Inspector) "$with"
        echo "INSPECTOR-HAS-KEYBOARD"
        # The tab, the tab strip's arrow, the Pages list, the master list
        # beside it, the pages' add button.
        xdotool key --clearmodifiers Tab; sleep 0.3
        xdotool key --clearmodifiers Tab; sleep 0.3
        xdotool key --clearmodifiers Tab; sleep 0.3
        xdotool key --clearmodifiers Tab; sleep 0.3
        xdotool key --clearmodifiers space
        wait_for $window_wait named "Insert Pages" >/dev/null || { echo "NO-INSERT-DIALOG"; exit 6; }
        focus $(named "Insert Pages") || { echo "NO-FOCUS-INSERT"; exit 6; }
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Insert Pages" || { echo "INSERT-DIALOG-STAYS"; exit 6; }
        wait_for $window_wait has_keyboard Inspector || { echo "KEYBOARD-NOT-BACK-IN-INSPECTOR"; exit 6; }
        echo "PAGE-INSERTED"
        xdotool key --clearmodifiers Escape
        wait_for $window_wait has_keyboard Untitled || { echo "ESCAPE-KEEPS-KEYBOARD"; exit 7; }
        settled_shot $(named Inspector) "$without"
        echo "KEYBOARD-BACK"
        xdotool key --clearmodifiers ctrl+i
        wait_for $window_wait gone Inspector || { echo "INSPECTOR-STAYS"; exit 8; }
        has_keyboard Untitled || { echo "DOCUMENT-LOST-KEYBOARD"; exit 8; }
        echo "HIDDEN"
        xdotool key --clearmodifiers ctrl+i
        wait_for $window_wait has_keyboard Inspector || { echo "NO-KEYBOARD-WHEN-SHOWN"; exit 9; }
        echo "SHOWN-WITH-KEYBOARD"
        xdotool key --clearmodifiers Escape
        wait_for $window_wait has_keyboard Untitled || { echo "ESCAPE-KEEPS-KEYBOARD-AGAIN"; exit 9; }
        document_window Untitled || { echo "NO-FOCUS-AT-END"; exit 10; }
        save_as_pdf "$folder/After.pdf"
        echo "EXPORTED"
        quit_without_saving
    )SH");
    const auto run = programscript::runOnXServer(script, {folder, withKeyboard, without}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"INSPECTOR-HAS-KEYBOARD", "PAGE-INSERTED", "KEYBOARD-BACK", "HIDDEN",
                             "SHOWN-WITH-KEYBOARD", "EXPORTED"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    const auto pages = [](const QString &pdf) { return pageTexts(pdf).size(); };
    ASSERT_GT(pages(folder + "/Before.pdf"), 0);
    EXPECT_EQ(pages(folder + "/After.pdf"), pages(folder + "/Before.pdf") + 1);
    // The first tab, below the panel's title bar, is drawn with a ring while
    // it has the keyboard, and without one once the keyboard went back.
    const QImage ringed = QImage(withKeyboard).convertToFormat(QImage::Format_RGB32);
    const QImage plain = QImage(without).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ringed.isNull());
    ASSERT_EQ(ringed.size(), plain.size());
    int changed = 0;
    for (int y = 16; y < 46; ++y)
        for (int x = 2; x < 42; ++x)
            changed += ringed.pixel(x, y) != plain.pixel(x, y);
    EXPECT_GT(changed, 20) << "the focused tab looks as it does without the keyboard";
}

// The program has no sections: one numbering style numbers the whole
// book. A running head with a page-number field on the master page of a
// book of three pages; the document's numbering style, edited from the
// inspector's Numbering Styles pane (its row clicked, then its edit
// button), set to lower-case Roman numerals with the keyboard in the
// dialog: the PDF's running heads read i, ii, iii. Undo brings back 1, 2, 3.
TEST(Walk, ANumberingStyleEditedInTheInspectorNumbersThePages)
{
    if (!haveTools() || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString folder = walkFolder("numbering-walk");
    const QString shot = testsupport::screenshotPath("walk-numbering-style.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        folder=$2; shot=$3
        # The inspector's panes as a first launch lays them out, whatever
        # an earlier walk left open or closed: the clicks below find its
        # rows and buttons by their places.
        export XDG_CONFIG_HOME="$folder/config"
        rm -rf "$XDG_CONFIG_HOME"
        start_afresh "$1"
        new_layout_document
        choose_editor Down "Master Pages"
        document_window Untitled || { echo "NO-FOCUS-MASTER"; exit 5; }
        running_head -200 -300 200 -250
        choose_editor Up "Layout Pages"
        document_window Untitled || { echo "NO-FOCUS-LAYOUT"; exit 5; }
        xdotool key --clearmodifiers alt+g; sleep 0.5; xdotool key i
        wait_for $window_wait named "Insert Pages" >/dev/null || { echo "NO-INSERT-DIALOG"; exit 6; }
        focus $(named "Insert Pages") || { echo "NO-FOCUS-INSERT"; exit 6; }
        xdotool type --delay 10 2
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Insert Pages" || { echo "INSERT-DIALOG-STAYS"; exit 6; }
        echo "PAGES-INSERTED"
        # The document inspector (the first tab): the numbering style's row
        # in its last pane, then the pane's edit button. The panels come back
        # once the document window is active again after the dialog, and the
        # button answers once the program has taken the row's click.
        wait_for $window_wait named Inspector >/dev/null || { echo "NO-INSPECTOR-AFTER-INSERT"; exit 7; }
        document_window Untitled || { echo "NO-FOCUS-AFTER-INSERT"; exit 7; }
        caught_up || { echo "NOT-CAUGHT-UP-AFTER-INSERT"; exit 7; }
        geometry $(named Inspector)
        xdotool mousemove $(( X + 90 )) $(( Y + 511 )) click 1; sleep 0.5
        caught_up || { echo "ROW-CLICK-NOT-TAKEN"; exit 7; }
        xdotool mousemove $(( X + 82 )) $(( Y + 621 )) click 1
        wait_for $window_wait named "Numbering Style" >/dev/null || { echo "NO-STYLE-DIALOG"; exit 7; }
        focus $(named "Numbering Style") || { echo "NO-FOCUS-STYLE-DIALOG"; exit 7; }
        # From the name to the level, to its kind of number: the fifth kind.
        xdotool key --clearmodifiers Tab; sleep 0.3
        xdotool key --clearmodifiers Tab; sleep 0.3
        xdotool key --clearmodifiers Down Down Down Down; sleep 0.5
        settled_shot $(named "Numbering Style") "$shot"
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Numbering Style" || { echo "STYLE-DIALOG-STAYS"; exit 7; }
        echo "STYLE-EDITED"
        document_window Untitled || { echo "NO-FOCUS-AFTER-STYLE"; exit 8; }
        save_as_pdf "$folder/Roman.pdf"
        xdotool key --clearmodifiers ctrl+z; sleep 0.5
        save_as_pdf "$folder/Undone.pdf"
        echo "EXPORTED"
        quit_without_saving
    )SH");
    const auto run = programscript::runOnXServer(script, {folder, shot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step :
         {"SHOWN-Master Pages", "SHOWN-Layout Pages", "PAGES-INSERTED", "STYLE-EDITED", "EXPORTED"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    EXPECT_EQ(
        pageTexts(folder + "/Roman.pdf"),
        (QStringList{"Running Head page i", "Running Head page ii", "Running Head page iii"}));
    EXPECT_EQ(pageTexts(folder + "/Undone.pdf"),
              (QStringList{"Running Head page 1", "Running Head page 2", "Running Head page 3"}));
}

// ---- a book's styles, hyphenation and registration colour

namespace {

// Lines of a PDF's text that end in a hyphen: words broken at a line's end.
QStringList brokenWords(const QString &pdf)
{
    QString text;
    testsupport::runProgram("pdftotext", {"-layout", pdf, "-"}, &text);
    QStringList broken;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().endsWith(QLatin1Char('-')))
            broken.append(line.trimmed());
    return broken;
}

} // namespace

// A book's text set with styles: a narrow text frame typed with a heading and
// a paragraph of English; a paragraph style made from scratch in the text
// inspector (justified, space before and after, hyphenated in US English);
// a character style made from a selected word (bold, 14 points) and applied
// to a second word; the character style edited from a double click on its
// row while the text is being edited, to 18 points; the style dialogs and
// the colour dialog left with Escape; the registration colour given to a
// rectangle; saved, the program ended, relaunched and the book reopened and
// exported; hyphenation turned off with the Hyphenate box of the text
// frame's content pane and the book exported again. The first PDF breaks words with hyphens at the
// line ends and sets the two words in the bold face; the second breaks none; the rectangle is on
// every plate. Before, Escape left none of these dialogs open to cancel, and a double click on a
// style's row while text was being edited applied the style without opening its dialog, and nothing
// turned hyphenation off.
TEST(Walk, ABookIsSetWithStylesHyphenationAndTheRegistrationColour)
{
    if (!haveTools() || !testsupport::haveProgram("pdffonts") || !testsupport::haveProgram("qpdf"))
        GTEST_SKIP() << "needs xdotool, openbox, pdftotext, pdffonts and qpdf";
    const QString folder = testsupport::temporaryFolder();
    const QString document = folder + "/Book.sorvina";
    const QString hyphenated = folder + "/Hyphenated.pdf", plain = folder + "/Plain.pdf";
    const QString shot = testsupport::screenshotPath("walk-book-styles.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        doc=$2; shot=$3; hyphenated=$4; plain=$5
        start_in_new_document "$1"
        # The dialog $1 open and focused, its corner in dx, dy.
        dialog_open() {
            wait_for $window_wait named "$1" >/dev/null || { echo "NO-DIALOG-$1"; exit 6; }
            focus $(named "$1") || { echo "NO-FOCUS-$1"; exit 6; }
            caught_up || { echo "NOT-CAUGHT-UP-$1"; exit 6; }
            geometry $(named "$1"); dx=$X; dy=$Y
        }
        # A pop-up of the dialog at ($1, $2) set to the entry that starts
        # with $3.
        choose() {
            xdotool mousemove $(( dx + $1 )) $(( dy + $2 )) click 1; sleep 0.7
            xdotool type --delay 30 "$3"; sleep 0.3
            xdotool key --clearmodifiers Return; sleep 0.5
        }
        number() {
            xdotool mousemove $(( dx + $1 )) $(( dy + $2 )) click 1
            xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 "$3"
            xdotool key --clearmodifiers Tab; sleep 0.3
        }
        # Escape leaves dialog $1 without a change.
        escape_leaves() {
            xdotool key --clearmodifiers Escape
            wait_for $window_wait gone "$1" || { echo "ESCAPE-KEEPS-$1"; exit 7; }
            echo "ESCAPED-$1"
        }
        back_to_text() {
            document_window Untitled || { echo "NO-FOCUS-TEXT"; exit 8; }
            caught_up || { echo "TEXT-NOT-CAUGHT-UP"; exit 8; }
        }

        text_frame -300 -450 -120 -50 "Chapter One"
        xdotool key --clearmodifiers Return
        xdotool type --delay 20 "Typographers characteristically recommend hyphenation because unhyphenated justification produces conspicuously irregular spacing throughout narrow newspaper columns."
        echo "TEXT-TYPED"

        # A paragraph style from scratch for the paragraph being typed.
        inspector_tab 152
        xdotool mousemove $(( ix + 21 )) $(( iy + ih - 45 )) click 1
        dialog_open "Paragraph Style"
        escape_leaves "Paragraph Style"
        xdotool mousemove $(( ix + 21 )) $(( iy + ih - 45 )) click 1
        dialog_open "Paragraph Style"
        xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 Body
        choose 204 122 Justified
        number 383 185 4
        number 383 215 2
        choose 239 531 "English (United"
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Paragraph Style" || { echo "PARAGRAPH-STYLE-STAYS"; exit 6; }
        echo "PARAGRAPH-STYLE-MADE"

        # A character style from the selected word "narrow".
        back_to_text
        xdotool key --clearmodifiers --repeat 19 --delay 20 Left
        xdotool key --clearmodifiers --repeat 6 --delay 20 shift+Left
        caught_up || exit 8
        xdotool mousemove $(( ix + 131 )) $(( iy + 596 )) click 3; sleep 1
        xdotool mousemove $(( ix + 183 )) $(( iy + 718 )) click 1
        dialog_open "Text Style"
        xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 Emphasis
        choose 407 121 Bold
        number 200 156 14
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Text Style" || { echo "TEXT-STYLE-STAYS"; exit 6; }
        echo "CHARACTER-STYLE-MADE"

        # The style applied to "hyphenation" with a click on its row, then
        # edited from a double click on the row.
        back_to_text
        xdotool key --clearmodifiers --repeat 89 --delay 20 Left
        xdotool key --clearmodifiers --repeat 11 --delay 20 shift+Left
        caught_up || exit 8
        xdotool mousemove $(( ix + 131 )) $(( iy + 596 )) click 1; sleep 1
        echo "CHARACTER-STYLE-APPLIED"
        xdotool click --repeat 2 --delay 80 1
        dialog_open "Text Style"
        escape_leaves "Text Style"
        xdotool mousemove $(( ix + 131 )) $(( iy + 596 )) click --repeat 2 --delay 80 1
        dialog_open "Text Style"
        number 200 156 18
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Text Style" || { echo "TEXT-STYLE-STAYS"; exit 6; }
        echo "CHARACTER-STYLE-CHANGED"

        # The registration colour on a rectangle, and the colour dialog left
        # with Escape.
        geometry $(named Tools)
        xdotool mousemove $(( X + 20 )) $(( Y + 31 )) click 1; sleep 0.5
        document_window Untitled || exit 9
        xdotool mousemove $(( cx + 200 )) $(( cy + 300 )) click 1; sleep 0.5
        xdotool key m; sleep 0.5
        drag $(( cx - 40 )) $(( cy + 100 )) $(( cx + 160 )) $(( cy + 250 ))
        inspector_tab 195
        # The colour list grows with the panel: its New button stands at
        # the panel's foot.
        xdotool mousemove $(( ix + 67 )) $(( iy + ih - 52 )) click 1
        dialog_open "Edit Colour"
        escape_leaves "Edit Colour"
        xdotool mousemove $(( ix + 131 )) $(( iy + 251 )) click 1; sleep 1
        echo "REGISTRATION-GIVEN"
        document_window Untitled || exit 9
        settled_shot $w "$shot"

        save_as
        wait_for $window_wait named Book >/dev/null || { echo "NOT-RENAMED"; exit 10; }
        quit Book || { echo "STILL-RUNNING"; exit 10; }
        echo "SAVED"
        reopen_through_welcome "$1" "$doc" Book
        save_as_pdf "$hyphenated"
        echo "REOPENED-AND-EXPORTED"

        # Hyphenation turned off for the frame: the text frame chosen with
        # the select tool, the Hyphenate box of the frame inspector's
        # content pane unchecked.
        geometry $(named Tools)
        xdotool mousemove $(( X + 20 )) $(( Y + 31 )) click 1; sleep 0.5
        document_window Book || exit 12
        xdotool mousemove $(( cx - 210 )) $(( cy - 300 )) click 1; sleep 0.5
        inspector_tab 107
        xdotool mousemove $(( ix + 15 )) $(( iy + ih - 51 )) click 1; sleep 1
        document_window Book || exit 12
        save_as_pdf "$plain"
        echo "HYPHENATION-OFF"
        xdotool key --clearmodifiers ctrl+q
        sleep 2; xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || kill $pid
    )SH");
    const auto run =
        programscript::runOnXServer(script, {document, shot, hyphenated, plain}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step :
         {"NEW-DOCUMENT", "TEXT-TYPED", "ESCAPED-Paragraph Style", "PARAGRAPH-STYLE-MADE",
          "CHARACTER-STYLE-MADE", "CHARACTER-STYLE-APPLIED", "ESCAPED-Text Style",
          "CHARACTER-STYLE-CHANGED", "ESCAPED-Edit Colour", "REGISTRATION-GIVEN", "SAVED",
          "REOPENED-AND-EXPORTED", "HYPHENATION-OFF"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;

    // The saved book keeps both styles by name.
    EXPECT_EQ(testsupport::plistlibEval(
                  document + "/Contents/Resources/content.qdk",
                  "all(repr(n) in repr(plist['$objects']) for n in ('Body', 'Emphasis'))"),
              QStringLiteral("True"));
    // Reopened, the book still breaks words with hyphens and sets the two
    // words in the bold face; all of the text is there.
    const QStringList broken = brokenWords(hyphenated);
    EXPECT_FALSE(broken.isEmpty());
    QString fonts;
    testsupport::runProgram("pdffonts", {hyphenated}, &fonts);
    EXPECT_TRUE(fonts.contains("Bold")) << fonts.toStdString();
    QString joined = textOf(hyphenated);
    joined.remove(QRegularExpression("- "));
    EXPECT_TRUE(joined.contains("throughout narrow newspaper")) << joined.toStdString();
    EXPECT_TRUE(joined.contains("recommend hyphenation because")) << joined.toStdString();
    // Without hyphenation no word is broken.
    EXPECT_EQ(brokenWords(plain), QStringList());
    EXPECT_TRUE(textOf(plain).contains("Chapter One")) << textOf(plain).toStdString();
    // The rectangle is painted in a colour space that separates to all plates.
    QString qdf;
    testsupport::runProgram("qpdf", {"--qdf", "--object-streams=disable", plain, "-"}, &qdf);
    EXPECT_TRUE(qdf.contains(QRegularExpression("/Separation\\s*/All"))) << "no registration";
}

// ---- a brochure with a placed photograph and effects

namespace {

// A photograph's worth of picture as a JPEG file: a sky shading from blue
// to pale, a green field and an orange sun, in colours no text or shadow
// has, 480 by 320 pixels at 144 pixels per inch.
QString photograph(const QString &folder)
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(20, 80, 210));
    sky.setColorAt(1, QColor(120, 180, 240));
    painter.fillRect(0, 0, 480, 200, sky);
    painter.fillRect(0, 200, 480, 120, QColor(30, 150, 40));
    painter.setBrush(QColor(250, 140, 20));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(360, 90), 50, 50);
    painter.end();
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    const QString path = folder + "/Harbour.jpg";
    image.save(path, "JPEG", 90);
    return path;
}

} // namespace

// A one-page brochure: a text frame typed with three paragraphs; a
// photograph placed from a file with the image tool in a frame over the
// middle of the text; the text wrapped around the photograph's frame (the
// wrap inspector's Box); the photograph given a drop shadow (the frame
// inspector's shadow pane) and half its opacity (the image content pane); a
// rectangle filled with a new gradation from the colour inspector; saved,
// the program ended, relaunched and the brochure reopened through the
// welcome window, and exported. The PDF gives all the text back in order,
// embeds the photograph at its own pixel size, and its page shows the
// photograph with no text over it.
TEST(Walk, ABrochureWithAPlacedPhotographAndEffectsIsMadeSavedReopenedAndExported)
{
    if (!haveTools() || !testsupport::haveProgram("pdfimages") ||
        !testsupport::haveProgram("pdftoppm"))
        GTEST_SKIP() << "needs xdotool, openbox and poppler's tools";
    const QString folder = walkFolder("brochure-walk");
    const QString document = folder + "/Brochure.sorvina";
    const QString pdf = folder + "/Brochure.pdf";
    const QString shots = testsupport::screenshotPath("walk-brochure");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        doc=$2; pdf=$3; photo=$4; shots=$5; unshadowed=$6
        step=0
        # A picture of the whole screen, numbered in the order of the steps.
        look() { step=$(( step + 1 )); sleep 0.5; import -window root "$shots-$step-$1.png" 2>/dev/null; }
        start_in_new_document "$1"
        select_tool() {
            geometry $(named Tools)
            xdotool mousemove $(( X + 20 )) $(( Y + 31 )) click 1; sleep 0.5
            document_window Untitled || { echo "NO-FOCUS-$1"; exit 9; }
        }

        text_frame -330 -440 230 40 "Seaside Days"
        xdotool key --clearmodifiers Return
        xdotool type --delay 15 "Come down to the old port for a weekend of boats, music and food. The quay opens at ten on Saturday morning and the last ferry leaves at midnight."
        xdotool key --clearmodifiers Return
        xdotool type --delay 15 "Fishermen show their catch and their nets, the lifeboat crew opens its station to visitors, and children sail model yachts in the basin all afternoon."
        xdotool key --clearmodifiers Return
        xdotool type --delay 15 "Tickets cost nothing; bring a coat, since the wind from the sea can be cold even in summer."
        xdotool key Escape; sleep 0.5
        echo "TEXT-TYPED"
        look text

        # The photograph over the text frame's left side, below the title.
        place_picture $(( cx - 350 )) $(( cy - 415 )) $(( cx - 60 )) $(( cy - 230 )) "$photo" Untitled
        echo "PHOTO-PLACED"
        look placed
        xdotool key Escape; sleep 0.5
        look escaped

        # The text wraps round the photograph's frame (Box), three
        # millimetres from its right edge.
        inspector_tab 231
        look wrap-tab
        xdotool mousemove $(( ix + 131 )) $(( iy + 78 )) click 1; sleep 1
        xdotool mousemove $(( ix + 221 )) $(( iy + 165 )) click 1
        xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 3
        xdotool key --clearmodifiers Tab; sleep 0.5
        look wrapped
        # Half the photograph's opacity (the image content pane at the
        # frame inspector's foot), then a drop shadow.
        inspector_tab 99
        look frame-tab
        xdotool mousemove $(( ix + 194 )) $(( iy + 732 )) click 1
        xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 0.5
        xdotool key --clearmodifiers Tab; sleep 0.5
        document_window Untitled || { echo "NO-FOCUS-BEFORE-SHADOW"; exit 8; }
        save_as_pdf "$unshadowed"
        inspector_tab 99
        xdotool mousemove $(( ix + 15 )) $(( iy + 592 )) click 1; sleep 1
        look shadow

        # A rectangle below the text, filled with a new gradation from
        # magenta to black.
        document_window Untitled || { echo "NO-FOCUS-RECTANGLE"; exit 9; }
        xdotool key m; sleep 0.5
        drag $(( cx - 330 )) $(( cy + 80 )) $(( cx + 230 )) $(( cy + 200 ))
        look rectangle
        inspector_tab 185
        # New Gradation, below the list at the panel's foot.
        xdotool mousemove $(( ix + 67 )) $(( iy + ih - 22 )) click 1
        wait_for $window_wait named Gradation >/dev/null || { echo "NO-GRADATION-DIALOG"; exit 9; }
        focus $(named Gradation) || { echo "NO-FOCUS-GRADATION"; exit 9; }
        caught_up || { echo "GRADATION-NOT-CAUGHT-UP"; exit 9; }
        geometry $(named Gradation)
        xdotool mousemove $(( X + 349 )) $(( Y + 197 )) click 1; sleep 0.7
        xdotool type --delay 30 Magenta; sleep 0.3
        xdotool key --clearmodifiers Return; sleep 0.5
        look gradation-dialog
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone Gradation || { echo "GRADATION-DIALOG-STAYS"; exit 9; }
        look gradation
        document_window Untitled || { echo "NO-FOCUS-BEFORE-SAVE"; exit 9; }
        echo "EFFECTS-GIVEN"

        save_as
        wait_for $window_wait named Brochure >/dev/null || { echo "NOT-RENAMED"; exit 10; }
        quit Brochure || { echo "STILL-RUNNING"; exit 10; }
        echo "SAVED"
        reopen_through_welcome "$1" "$doc" Brochure
        look reopened
        save_as_pdf "$pdf"
        echo "EXPORTED"
        quit Brochure || { echo "STILL-RUNNING-AT-END"; exit 13; }
    )SH");
    const auto run = programscript::runOnXServer(
        script, {document, pdf, photograph(folder), shots, folder + "/Unshadowed.pdf"}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"NEW-DOCUMENT", "TEXT-TYPED", "PHOTO-PLACED", "EFFECTS-GIVEN", "SAVED",
                             "REOPENED", "EXPORTED"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;

    // All of the text, in the order it was typed (words broken at a line's
    // end joined again).
    QString text = textOf(pdf);
    text.remove(QRegularExpression("- "));
    qsizetype at = 0;
    for (const char *piece :
         {"Seaside Days", "Come down to the old port for a weekend of boats, music and food.",
          "the last ferry leaves at midnight.", "Fishermen show their catch and their nets,",
          "children sail model yachts in the basin all afternoon.",
          "Tickets cost nothing; bring a coat,", "can be cold even in summer."}) {
        const qsizetype found = text.indexOf(QString::fromUtf8(piece), at);
        EXPECT_GE(found, at) << piece << " in " << text.toStdString();
        if (found >= 0)
            at = found;
    }

    // The photograph, embedded at its own 480 by 320 pixels (a shadow may
    // add pictures of its own).
    QString images;
    testsupport::runProgram("pdfimages", {"-list", pdf}, &images);
    int photographs = 0;
    for (const QString &row : images.split('\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList columns = row.simplified().split(' ');
        photographs += columns.size() > 4 && columns[2] == "image" && columns[3] == "480" &&
                       columns[4] == "320";
    }
    EXPECT_EQ(photographs, 1) << images.toStdString();

    // The effects: the photograph at half its opacity, the rectangle shaded
    // by the gradation.
    QString qdf;
    testsupport::runProgram("qpdf", {"--qdf", "--object-streams=disable", pdf, "-"}, &qdf);
    EXPECT_TRUE(qdf.contains(QRegularExpression("/ca\\s*0?\\.5\\b"))) << "no half opacity";
    EXPECT_TRUE(qdf.contains(QRegularExpression("/ShadingType\\s*[23]\\b"))) << "no gradation";

    // The page at 72 pixels per inch (a pixel a point): the photograph shows
    // where its sky, field and sun are (half their strength over the white
    // page), and no word of the text lies on it.
    const QImage page = testsupport::renderPDFWithPoppler(pdf, {"-f", "1", "-l", "1"});
    ASSERT_FALSE(page.isNull());
    page.save(testsupport::screenshotPath("walk-brochure-pdf.png"));
    QRect photo;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const bool sky = c.blue() - c.red() > 40 && c.blue() > 180;
            const bool field = c.green() - c.red() > 35 && c.green() - c.blue() > 35;
            if (sky || field)
                photo |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(photo.isEmpty()) << "no photograph on the page";
    EXPECT_GT(photo.width(), 100);
    EXPECT_GT(photo.height(), 60);
    QString boxes;
    testsupport::runProgram("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}, &boxes);
    const QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                  "yMax=\"([\\d.]+)\">([^<]*)<");
    int words = 0, beside = 0;
    for (auto match = word.globalMatch(boxes); match.hasNext();) {
        const auto m = match.next();
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        ++words;
        EXPECT_FALSE(box.intersects(QRectF(photo).adjusted(1, 1, -1, -1)))
            << m.captured(5).toStdString() << " lies on the photograph";
        // A line beside the photograph: the text flows round it, not only
        // below it.
        if (box.center().y() > photo.top() && box.center().y() < photo.bottom() &&
            box.left() >= photo.right())
            ++beside;
    }
    EXPECT_GT(words, 60);
    EXPECT_GT(beside, 3) << "no text beside the photograph";

    // The shadow: against the page exported before it was cast, grey
    // pixels appear outside the photograph, below and right of its middle
    // (and above the rectangle drawn after).
    const QImage unshadowed =
        testsupport::renderPDFWithPoppler(folder + "/Unshadowed.pdf", {"-f", "1", "-l", "1"});
    ASSERT_EQ(unshadowed.size(), page.size());
    int shadow = 0;
    for (int y = photo.center().y(); y < std::min(page.height(), photo.bottom() + 100); ++y)
        for (int x = photo.center().x(); x < std::min(page.width(), photo.right() + 100); ++x) {
            const QColor now = page.pixelColor(x, y), before = unshadowed.pixelColor(x, y);
            shadow += !photo.contains(x, y) && now != before && now.value() < before.value() &&
                      std::abs(now.red() - now.blue()) < 24;
        }
    EXPECT_GT(shadow, 100) << "no shadow beside the photograph";
}

// Escape ends typing and leaves the typed frame selected: keys typed next
// no longer reach the text, and Backspace then removes the frame itself.
TEST(Walk, EscapeEndsTypingAndLeavesTheFrameSelected)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const QString folder = walkFolder("escape");
    const QString kept = folder + "/Kept.pdf";
    const QString removed = folder + "/Removed.pdf";
    const QString shot = testsupport::screenshotPath("walk-escape-selected.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        kept=$2; removed=$3; shot=$4
        start_in_new_document "$1"
        text_frame -200 -220 100 -120 "Typed words"
        xdotool key Escape; sleep 0.5
        # Keys that are no tool's: they would only ever go into the text.
        xdotool type --delay 20 "1234"
        caught_up || { echo "NOT-CAUGHT-UP"; exit 5; }
        settled_shot $w "$shot"
        save_as_pdf "$kept"
        echo "KEPT"
        document_window Untitled || { echo "NO-FOCUS-AFTER-PDF"; exit 6; }
        xdotool mousemove $(( cx - 50 )) $(( cy - 170 )) click 1; sleep 0.5
        xdotool key Escape; sleep 0.5
        xdotool key BackSpace; sleep 0.5
        save_as_pdf "$removed"
        echo "REMOVED"
        quit_without_saving
    )SH");
    const auto run = programscript::runOnXServer(script, {kept, removed, shot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    ASSERT_TRUE(run->out.contains("REMOVED")) << run->report;
    EXPECT_EQ(textOf(kept), QStringLiteral("Typed words")) << run->report;
    EXPECT_FALSE(textOf(removed).contains("Typed")) << textOf(removed).toStdString();
}

namespace {

// The program's output holds no error it caught and nothing it noted about
// a failed drawing or a stale view.
bool printedNoFailure(const QString &programLog)
{
    return !programLog.contains(QStringLiteral("exception"), Qt::CaseInsensitive) &&
           !programLog.contains(QStringLiteral("No page layer view")) &&
           !programLog.contains(QStringLiteral("could not finish"));
}

} // namespace

// File > Revert to Saved gives the window the saved document back, and the
// window works on as before: tools draw and the image tool places a picture
// in it, in a new document's window, and again in it after switching back
// (with a Ctrl key pressed and released there). The reverted document saves
// what was drawn after the revert and not what the revert dropped.
TEST(Walk, AfterRevertToSavedTheWindowAndANewOneDrawAndPlace)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const QString folder = walkFolder("revert");
    const QString document = folder + "/Reverted.sorvina";
    const QString pdf = folder + "/Reverted.pdf";
    const QString shot = testsupport::screenshotPath("walk-revert-to-saved.png");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        pdf=$4; picture=$5
        start_in_new_document "$1"
        text_frame -200 -220 100 -160 "Kept by the save"
        xdotool key Escape; sleep 0.5
        save_as
        wait_for $window_wait named Reverted >/dev/null || { echo "NOT-RENAMED"; exit 5; }
        document_window Reverted || { echo "NO-FOCUS-SAVED"; exit 5; }
        text_frame -200 -100 100 -40 "Dropped by the revert"
        xdotool key Escape; sleep 0.5
        xdotool key --clearmodifiers alt+f; sleep 0.5
        xdotool key --clearmodifiers r
        question() {
            for q in $(ids); do
                case "$(xdotool getwindowname $q 2>/dev/null)" in
                    Reverted* | Tools | Inspector*) ;;
                    *) echo $q; return 0 ;;
                esac
            done
            return 1
        }
        wait_for $window_wait question >/dev/null || { echo "NO-REVERT-QUESTION"; exit 6; }
        focus $(question) || { echo "NO-FOCUS-REVERT-QUESTION"; exit 6; }
        xdotool key --clearmodifiers Return
        no_question() { ! question >/dev/null; }
        wait_for $window_wait no_question || { echo "REVERT-QUESTION-STAYS"; exit 6; }
        sleep 2
        running || { echo "ENDED-AT-REVERT"; exit 6; }
        echo "REVERTED"

        # The reverted window draws and places.
        document_window Reverted || { echo "NO-FOCUS-REVERTED"; exit 7; }
        xdotool keydown ctrl; sleep 0.3; xdotool keyup ctrl; sleep 0.3
        text_frame -200 20 100 80 "Typed after the revert"
        xdotool key Escape; sleep 0.5
        place_picture $(( cx - 60 )) $(( cy + 120 )) $(( cx + 140 )) $(( cy + 240 )) "$picture" Reverted
        xdotool key v; sleep 0.3
        xdotool mousemove $(( cx + 300 )) $(( cy + 250 )) click 1; sleep 0.5
        running || { echo "ENDED-IN-REVERTED"; exit 7; }
        echo "DRAWN-AFTER-REVERT"
        xdotool windowraise $w; sleep 0.5
        settled_shot $w "$shot"

        # A new document's window, then back.
        xdotool key --clearmodifiers ctrl+n
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 8; }
        focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 8; }
        xdotool key --clearmodifiers Return
        # Untitled documents are counted on from the first one, saved since.
        second_name() {
            local name
            for name in Untitled "Untitled 2"; do
                named "$name" >/dev/null && { echo "$name"; return 0; }
            done
            return 1
        }
        wait_for $window_wait second_name >/dev/null || { echo "NO-SECOND-WINDOW"; exit 8; }
        second=$(second_name)
        document_window "$second" || { echo "NO-FOCUS-SECOND"; exit 8; }
        sleep 1
        text_frame -200 -220 100 -160 "In the second window"
        xdotool key Escape; sleep 0.5
        place_picture $(( cx - 60 )) $(( cy - 90 )) $(( cx + 140 )) $(( cy + 60 )) "$picture" "$second"
        running || { echo "ENDED-IN-SECOND"; exit 8; }
        echo "DRAWN-IN-SECOND"
        document_window Reverted || { echo "NO-FOCUS-BACK"; exit 9; }
        xdotool keydown ctrl; sleep 0.3; xdotool keyup ctrl; sleep 0.3
        xdotool key m; sleep 0.5
        drag $(( cx + 150 )) $(( cy + 150 )) $(( cx + 250 )) $(( cy + 230 ))
        running || { echo "ENDED-BACK"; exit 9; }
        echo "DRAWN-BACK"

        xdotool key --clearmodifiers ctrl+s; sleep 2
        save_as_pdf "$pdf"
        echo "EXPORTED"
        document_window "$second" || { echo "NO-FOCUS-AT-END"; exit 10; }
        quit_without_saving
        wait_for 30 ended || { echo "STILL-RUNNING"; exit 10; }
        echo "ENDED"
    )SH");
    const auto run = programscript::runOnXServer(script, {document, shot, pdf, picture()}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    EXPECT_EQ(run->code, 0) << run->report;
    for (const char *step :
         {"REVERTED", "DRAWN-AFTER-REVERT", "DRAWN-IN-SECOND", "DRAWN-BACK", "EXPORTED", "ENDED"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    EXPECT_TRUE(printedNoFailure(run->programLog)) << run->report;
    const QString text = textOf(pdf);
    EXPECT_TRUE(text.contains("Kept by the save")) << text.toStdString();
    EXPECT_TRUE(text.contains("Typed after the revert")) << text.toStdString();
    EXPECT_FALSE(text.contains("Dropped by the revert")) << text.toStdString();
}

// Closing a document while linking its frames ends the linking: reopened
// from the welcome window, the document's frame takes a click as usual, no
// "Linking frames…" window stays, and the program quits as asked.
TEST(Walk, ClosingWhileLinkingLeavesNothingBehind)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const QString folder = walkFolder("linking");
    const QString document = folder + "/Linked.sorvina";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        start_in_new_document "$1"
        text_frame -200 -220 -70 -180 "First words fill the frame, then more words run over into a second frame: Overflowing"
        xdotool key Escape; sleep 0.5
        xdotool key t; sleep 0.5
        drag $(( cx + 20 )) $(( cy - 220 )) $(( cx + 200 )) $(( cy - 60 ))
        xdotool key Escape; sleep 0.5
        xdotool key v; sleep 0.3
        xdotool mousemove $(( cx - 135 )) $(( cy - 200 )) click 1; sleep 0.5
        drag $(( cx - 70 )) $(( cy - 190 )) $(( cx + 110 )) $(( cy - 140 ))
        save_as
        wait_for $window_wait named Linked >/dev/null || { echo "NOT-RENAMED"; exit 5; }
        document_window Linked || { echo "NO-FOCUS-SAVED"; exit 5; }
        echo "LINKED-AND-SAVED"

        # The linked frame selected, its out-port clicked, then an empty
        # spot of the page; then the document closes.
        xdotool key v; sleep 0.3
        xdotool mousemove $(( cx - 135 )) $(( cy - 200 )) click 1; sleep 0.5
        xdotool mousemove $(( cx - 70 )) $(( cy - 190 )) click 1; sleep 0.5
        xdotool mousemove $(( cx - 100 )) $(( cy + 150 )) click 1; sleep 1
        echo "LINKING"
        xdotool key --clearmodifiers ctrl+w; sleep 2
        # Should it ask to save: Don't Save.
        if named Linked >/dev/null; then
            xdotool key --clearmodifiers Tab Tab space
        fi
        wait_for $window_wait gone Linked || { echo "NOT-CLOSED"; exit 6; }
        running || { echo "ENDED-AT-CLOSE"; exit 6; }
        echo "CLOSED"

        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 7; }
        welcome_option 2 || { echo "NO-WELCOME-FOCUS"; exit 7; }
        wait_for $window_wait named Open >/dev/null || { echo "NO-OPEN-PANEL"; exit 7; }
        focus $(named Open) || { echo "NO-FOCUS-OPEN"; exit 7; }
        caught_up || { echo "OPEN-PANEL-NOT-CAUGHT-UP"; exit 7; }
        xdotool type --delay 10 "$doc"
        panel_return Open || { echo "OPEN-PANEL-STAYS"; exit 7; }
        wait_for $window_wait named Linked >/dev/null || { echo "NOT-REOPENED"; exit 7; }
        document_window Linked || { echo "NO-FOCUS-REOPENED"; exit 7; }
        sleep 1
        echo "REOPENED"

        xdotool mousemove $(( cx - 135 )) $(( cy - 200 )) click 1; sleep 2
        running || { echo "ENDED-AT-CLICK"; exit 8; }
        linking_window() {
            for l in $(ids); do
                case "$(xdotool getwindowname $l 2>/dev/null)" in
                    Linking*) return 0 ;;
                esac
            done
            return 1
        }
        linking_window && { echo "LINKING-WINDOW-STAYS"; exit 8; }
        echo "CLICKED"
        document_window Linked || { echo "NO-FOCUS-AFTER-CLICK"; exit 9; }
        xdotool key --clearmodifiers ctrl+q
        sleep 2
        # Should it ask to save: Don't Save.
        running && named Linked >/dev/null && xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || { echo "DOES-NOT-QUIT"; exit 9; }
        echo "ENDED"
    )SH");
    const auto run = programscript::runOnXServer(script, {document}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    EXPECT_EQ(run->code, 0) << run->report;
    for (const char *step :
         {"LINKED-AND-SAVED", "LINKING", "CLOSED", "REOPENED", "CLICKED", "ENDED"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    EXPECT_TRUE(printedNoFailure(run->programLog)) << run->report;
}

// After a crash the next launch offers the report in a window of its own
// that holds nothing up: the welcome window's New Document makes a document
// while the report is still on screen, and the report can be declined after.
TEST(Walk, ACrashReportLeavesTheWelcomeWindowWorking)
{
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox and pdftotext";
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        start_afresh "$1"
        kill -SEGV $pid
        wait_for 30 ended || { echo "NOT-CRASHED"; exit 3; }
        echo "CRASHED"
        launch "$1"
        wait_for $launch_wait named "Crash Report" >/dev/null || { echo "NO-REPORT-OFFERED"; exit 4; }
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 4; }
        echo "OFFERED"
        new_document_from_welcome
        named "Crash Report" >/dev/null || { echo "REPORT-GONE"; exit 5; }
        echo "DOCUMENT-BESIDE-REPORT"
        focus $(named "Crash Report") || { echo "NO-FOCUS-REPORT"; exit 6; }
        geometry $(named "Crash Report")
        # Don't Send, at the bottom right beside Send.
        xdotool mousemove $(( X + WIDTH - 185 )) $(( Y + HEIGHT - 26 )) click 1
        wait_for $window_wait gone "Crash Report" || { echo "REPORT-STAYS"; exit 6; }
        echo "DECLINED"
        document_window Untitled || { echo "NO-FOCUS-DOCUMENT"; exit 7; }
        quit_without_saving
        wait_for 30 ended || { echo "STILL-RUNNING"; exit 7; }
        echo "ENDED"
    )SH");
    const auto run = programscript::runOnXServer(script, {}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    EXPECT_EQ(run->code, 0) << run->report;
    for (const char *step :
         {"CRASHED", "OFFERED", "NEW-DOCUMENT", "DOCUMENT-BESIDE-REPORT", "DECLINED", "ENDED"})
        EXPECT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
}

// A two-page flyer under a locale that names no language (LANG=C.UTF-8):
// a page inserted; a narrow text frame of English made justified in the
// text inspector; a rectangle; a new CMYK colour defined in the colour
// inspector's dialog, renamed in the list, given to the rectangle's fill
// and to the text; exported to PDF. The PDF has both pages, paints the
// rectangle and the text with the colour's CMYK values, and breaks words
// at line ends with hyphens.
TEST(Walk, AFlyersUserColourIsRenamedAppliedAndExportedWithHyphenatedEnglish)
{
    if (!haveTools() || !testsupport::haveProgram("qpdf") || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox, qpdf and poppler's tools";
    const QString folder = walkFolder("flyer-colour");
    const QString pdf = folder + "/Flyer.pdf";
    const QString shots = testsupport::screenshotPath("walk-flyer-colour");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        pdf=$2; shots=$3
        export LANG=C.UTF-8; unset LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE
        step=0
        look() { step=$(( step + 1 )); sleep 0.5; import -window root "$shots-$step-$1.png" 2>/dev/null; }
        start_in_new_document "$1"
        look start
        xdotool key --clearmodifiers alt+g; sleep 0.5; xdotool key i
        wait_for $window_wait named "Insert Pages" >/dev/null || { echo "NO-INSERT-DIALOG"; exit 4; }
        focus $(named "Insert Pages") || { echo "NO-FOCUS-INSERT"; exit 4; }
        xdotool type --delay 10 1
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Insert Pages" || { echo "INSERT-DIALOG-STAYS"; exit 4; }
        document_window Untitled || { echo "NO-FOCUS-AFTER-INSERT"; exit 4; }
        echo "PAGE-INSERTED"

        text_frame -300 -300 -150 100 "Internationalization and characteristically extraordinary accommodations distinguish the unquestionably comprehensive community celebrations."
        xdotool key --clearmodifiers ctrl+a; sleep 0.3
        inspector_tab 152
        # Justified: the fourth of the alignment buttons.
        xdotool mousemove $(( ix + 119 )) $(( iy + 358 )) click 1; sleep 0.5
        document_window Untitled || { echo "NO-FOCUS-AFTER-JUSTIFY"; exit 5; }
        xdotool key Escape; sleep 0.5
        echo "TEXT-JUSTIFIED"

        xdotool key m; sleep 0.5
        drag $(( cx - 100 )) $(( cy + 150 )) $(( cx + 200 )) $(( cy + 300 ))
        inspector_tab 195
        look colour-tab
        xdotool mousemove $(( ix + 67 )) $(( iy + ih - 52 )) click 1
        wait_for $window_wait named "Edit Colour" >/dev/null || { echo "NO-COLOUR-DIALOG"; exit 6; }
        focus $(named "Edit Colour") || { echo "NO-FOCUS-COLOUR-DIALOG"; exit 6; }
        caught_up || { echo "COLOUR-DIALOG-NOT-CAUGHT-UP"; exit 6; }
        # Named, and its CMYK values typed: 80 % cyan, 30 % magenta, no
        # yellow, 10 % black.
        xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 "Sea Blue"
        geometry $(named "Edit Colour"); dx=$X; dy=$Y
        value=0
        for v in 80 30 0 10; do
            xdotool mousemove $(( dx + 324 )) $(( dy + 184 + 30 * value )) click 1
            xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 $v
            xdotool key --clearmodifiers Tab; sleep 0.3
            value=$(( value + 1 ))
        done
        look colour-dialog
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "Edit Colour" || { echo "COLOUR-DIALOG-STAYS"; exit 6; }
        echo "COLOUR-DEFINED"
        # Renamed from the row's menu. The list chose the new rectangle's
        # fill (Transparent, the first row) when the rectangle was drawn, and
        # the new colour went in behind it: the second row.
        xdotool mousemove $(( ix + 63 )) $(( iy + 189 )) click 3; sleep 1
        xdotool mousemove $(( ix + 115 )) $(( iy + 265 )) click 1; sleep 0.5
        xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 "Harbour Blue"
        xdotool key --clearmodifiers Return; sleep 0.5
        look renamed
        echo "COLOUR-RENAMED"

        # The text in the colour: all of it selected with the text tool.
        document_window Untitled || { echo "NO-FOCUS-BEFORE-TEXT-COLOUR"; exit 7; }
        xdotool key t; sleep 0.5
        xdotool mousemove $(( cx - 250 )) $(( cy - 280 )) click 1; sleep 0.5
        xdotool key --clearmodifiers ctrl+a; sleep 0.3
        inspector_tab 195
        # The list's destination: the text (its fill is the text's colour).
        xdotool mousemove $(( ix + 203 )) $(( iy + 79 )) click 1; sleep 0.5
        xdotool mousemove $(( ix + 63 )) $(( iy + 189 )) click 1; sleep 1
        look text-coloured
        document_window Untitled || { echo "NO-FOCUS-AFTER-TEXT-COLOUR"; exit 7; }
        xdotool key Escape; sleep 0.5
        echo "TEXT-COLOURED"

        save_as_pdf "$pdf"
        echo "EXPORTED"
        quit_without_saving
    )SH");
    const auto run = programscript::runOnXServer(script, {pdf, shots}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"NEW-DOCUMENT", "PAGE-INSERTED", "TEXT-JUSTIFIED", "COLOUR-DEFINED",
                             "COLOUR-RENAMED", "TEXT-COLOURED", "EXPORTED"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    // Every page.
    EXPECT_EQ(pageTexts(pdf).size(), 2);
    // English hyphenation without a language in the locale: words broken
    // at line ends with a hyphen, and all of the text there.
    EXPECT_FALSE(brokenWords(pdf).isEmpty()) << textOf(pdf).toStdString();
    QString joined = textOf(pdf);
    joined.remove(QRegularExpression("- "));
    EXPECT_TRUE(joined.contains("unquestionably comprehensive community celebrations"))
        << joined.toStdString();
    // The colour as the CMYK values it was given, for the rectangle's fill
    // and the text.
    QString qdf;
    testsupport::runProgram("qpdf", {"--qdf", "--object-streams=disable", pdf, "-"}, &qdf);
    const qsizetype painted =
        qdf.count(QRegularExpression("(^|\\s)0?\\.8\\s+0?\\.3\\s+0\\s+0?\\.1\\s+k\\b"));
    EXPECT_GE(painted, 2) << "the colour's CMYK values are not painted twice";
}

// A brochure of four facing pages from the New Document window; in the
// master pages, Pages > New Master Page… adds a master spread through its
// dialog; on the new spread's left page a text frame with a page-number
// field shows its text and field, and a click into it lets the user type on.
TEST(Walk, ANewMasterPagesPageNumberFrameShowsItsNumberAndIsEdited)
{
    if (!haveTools() || !testsupport::haveProgram("import"))
        GTEST_SKIP() << "needs xdotool, openbox and ImageMagick's import";
    const QString shots = testsupport::screenshotPath("walk-new-master");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        shots=$2
        look() { sleep 0.5; import -window root "$shots-$1.png" 2>/dev/null; }
        # Settings of its own: the New Document window keeps the facing
        # pages chosen here for the next new document, which the other
        # walks make with the first launch's settings.
        export XDG_CONFIG_HOME=$(mktemp -d)
        start_afresh "$1"
        welcome_option 0 || { echo "NO-WELCOME-FOCUS"; exit 4; }
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
        focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
        geometry $(named "New Document")
        xdotool mousemove $(( X + 72 )) $(( Y + 74 )) click 1; sleep 0.5
        # Four facing pages.
        xdotool mousemove $(( X + 188 )) $(( Y + 195 )) click 1
        xdotool key --clearmodifiers ctrl+a; xdotool type --delay 10 4
        xdotool key --clearmodifiers Tab; sleep 0.3
        xdotool mousemove $(( X + 22 )) $(( Y + 324 )) click 1; sleep 0.3
        xdotool key --clearmodifiers Return
        wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 4; }
        document_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 4; }
        echo "NEW-DOCUMENT"
        choose_editor Down "Master Pages"
        document_window Untitled || { echo "NO-FOCUS-MASTER"; exit 6; }
        xdotool key --clearmodifiers alt+g; sleep 0.5; xdotool key m
        wait_for $window_wait named "New Master Page" >/dev/null || { echo "NO-MASTER-DIALOG"; exit 7; }
        focus $(named "New Master Page") || { echo "NO-FOCUS-MASTER-DIALOG"; exit 7; }
        caught_up || { echo "MASTER-DIALOG-NOT-CAUGHT-UP"; exit 7; }
        xdotool key --clearmodifiers Return
        wait_for $window_wait gone "New Master Page" || { echo "MASTER-DIALOG-STAYS"; exit 7; }
        echo "MASTER-ADDED"
        document_window Untitled || { echo "NO-FOCUS-AFTER-MASTER"; exit 8; }
        # The last master spread: the new one.
        geometry $w
        xdotool mousemove $(( X + 1068 )) $(( Y + HEIGHT - 14 )) click 1; sleep 1
        document_window Untitled || { echo "NO-FOCUS-NEW-MASTER"; exit 8; }
        # On the left page alone.
        running_head -480 -300 -120 -250
        echo "HEAD-TYPED"
        echo "FRAME $(( cx - 480 )) $(( cy - 300 )) $(( cx - 120 )) $(( cy - 250 ))"
        look head
        # Typing goes on in the frame: a click at its text's end.
        xdotool key t; sleep 0.3
        xdotool mousemove $(( cx - 150 )) $(( cy - 285 )) click 1; sleep 0.5
        xdotool key --clearmodifiers End
        xdotool type --delay 20 " of the book"
        xdotool key Escape; sleep 0.5
        look edited
        echo "EDITED"
        quit_without_saving
    )SH");
    const auto run = programscript::runOnXServer(script, {shots}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step :
         {"NEW-DOCUMENT", "SHOWN-Master Pages", "MASTER-ADDED", "HEAD-TYPED", "EDITED"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    const auto frame = QRegularExpression("FRAME (\\d+) (\\d+) (\\d+) (\\d+)").match(run->out);
    ASSERT_TRUE(frame.hasMatch()) << run->report;
    const QRect area(QPoint(frame.captured(1).toInt(), frame.captured(2).toInt()),
                     QPoint(frame.captured(3).toInt(), frame.captured(4).toInt()));
    // The dark pixels of the text in the frame (not the grey of its
    // handles) on the screen.
    const auto ink = [&area](const QString &shot) {
        const QImage image(shot);
        int dark = 0;
        for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
            for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 90;
        return dark;
    };
    const int typed = ink(shots + "-head.png"), edited = ink(shots + "-edited.png");
    // The head and its page-number field show; the words typed later join
    // them.
    EXPECT_GT(typed, 150);
    EXPECT_GT(edited, typed + 50);
}

namespace {

// The dark pixels of a screenshot within an area.
QList<QPoint> inkWithin(const QImage &shot, const QRect &area)
{
    QList<QPoint> ink;
    const QRect within = area.intersected(shot.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 110)
                ink << QPoint(x, y);
    return ink;
}

// How many of the dark pixels are dark in another screenshot too, moved
// by the shift of at most the given distance (in each direction) that
// matches most of them.
int inkMatchedNear(const QList<QPoint> &ink, const QImage &shot, int distance)
{
    int best = 0;
    for (int dy = -distance; dy <= distance; ++dy)
        for (int dx = -distance; dx <= distance; ++dx) {
            int matched = 0;
            for (const QPoint &p : ink) {
                const QPoint moved = p + QPoint(dx, dy);
                matched += shot.rect().contains(moved) && qGray(shot.pixel(moved)) < 110;
            }
            best = std::max(best, matched);
        }
    return best;
}

} // namespace

// A facing book of four pages (two spreads): a text frame on page 1 typed
// with more text than it holds, linked by a drag from its out-port to a
// frame on page 3, on the next spread; printed to a file through File >
// Print… with marks on and 9 points of bleed. The print has the bleed and
// both frames' text; the document window, which lays its spreads out anew
// with the bleed the document now keeps, draws each frame's text where it
// drew it before (a shift of the sheets by the bleed aside). Before, the
// text of the second frame was drawn a spread too low until the document
// was opened again.
TEST(Walk, LinkedTextOverTwoSpreadsStaysWhereItWasAfterAPrintWithMarksAndBleed)
{
    if (!haveTools() || !testsupport::haveProgram("import") || !testsupport::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs xdotool, openbox, ImageMagick's import and poppler's tools";
    const QString folder = walkFolder("linked-print");
    const QString pdf = folder + "/Printed.pdf";
    const QString shots = testsupport::screenshotPath("walk-linked-print");
    const QString script = Prelude + WalkSteps + QStringLiteral(R"SH(
        folder=$2; pdf=$3; shots=$4
        # Settings of this walk alone: the new-document window's choices
        # stay here.
        export XDG_CONFIG_HOME=$folder/config
        start_afresh "$1"
        new_facing_book 4
        echo "NEW-BOOK"
        # Zoomed out until the foot of the first spread and the head of the
        # second are in sight, one above the other.
        xdotool key --clearmodifiers ctrl+minus; sleep 1
        caught_up || { echo "NOT-ZOOMED"; exit 5; }
        # A small frame low on page 1 whose text runs over, and an empty
        # frame high on page 3.
        text_frame -180 120 -60 150 "The story starts on the first spread. It runs on and on, line after line, past the foot of its frame, which holds no more than a few of its lines. Then it goes on over the gutter and the foot of the spread to the second spread, into the frame that waits there: Continued words of the story."
        xdotool key Escape; sleep 0.5
        xdotool key t; sleep 0.5
        drag $(( cx - 180 )) $(( cy + 370 )) $(( cx + 60 )) $(( cy + 500 ))
        xdotool key Escape; sleep 0.5
        # Selected, the first frame shows its ports: the out-port sits on its
        # right edge, a quarter of its height above its bottom.
        xdotool key v; sleep 0.3
        xdotool mousemove $(( cx - 120 )) $(( cy + 130 )) click 1; sleep 0.5
        drag $(( cx - 60 )) $(( cy + 143 )) $(( cx - 60 )) $(( cy + 430 ))
        echo "LINKED"
        echo "FRAMES $(( cx - 180 )) $(( cy + 120 )) $(( cx - 60 )) $(( cy + 150 )) $(( cx - 180 )) $(( cy + 370 )) $(( cx + 60 )) $(( cy + 500 ))"
        caught_up || { echo "NOT-CAUGHT-UP"; exit 5; }
        settled_shot root "$shots-before.png"

        print_dialog
        # The output file; the layout tab: marks on, 6 pt off the page,
        # 12 pt long, and every bleed 9 pt.
        field 239 117 "$pdf"
        at 179 160
        at 40 313
        field 258 369 6
        field 258 398 12
        for y in 427 456 485 514; do field 258 $y 9; done
        xdotool key --clearmodifiers alt+p
        wait_for 60 test -s "$pdf" || { echo "NOT-PRINTED"; exit 6; }
        wait_for $window_wait print_dialog_gone || { echo "PRINT-DIALOG-STAYS"; exit 6; }
        echo "PRINTED"
        document_window Untitled || { echo "NO-FOCUS-AFTER-PRINT"; exit 7; }
        caught_up || { echo "NOT-CAUGHT-UP-AFTER-PRINT"; exit 7; }
        settled_shot root "$shots-after.png"
        running || { echo "ENDED-AFTER-PRINT"; exit 7; }
        echo "LOOKED"
        quit_without_saving
    )SH");
    const auto run = programscript::runOnXServer(script, {folder, pdf, shots}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    for (const char *step : {"NEW-BOOK", "LINKED", "PRINTED", "LOOKED"})
        ASSERT_TRUE(run->out.contains(step)) << step << "\n" << run->report;
    EXPECT_TRUE(printedNoFailure(run->programLog)) << run->report;

    // The print: four pages with 9 points of bleed round each, the story's
    // start on page 1 and its end on page 3.
    const QStringList pages = pageTexts(pdf);
    ASSERT_EQ(pages.size(), 4) << pages.join(" | ").toStdString();
    EXPECT_TRUE(pages[0].startsWith("The story starts")) << pages[0].toStdString();
    EXPECT_FALSE(pages[0].contains("Continued words")) << pages[0].toStdString();
    EXPECT_TRUE(pages[2].contains("Continued words of the story.")) << pages[2].toStdString();
    EXPECT_FALSE(pages[2].contains("The story starts")) << pages[2].toStdString();
    QString boxes;
    testsupport::runProgram("pdfinfo", {"-box", "-f", "1", "-l", "1", pdf}, &boxes);
    const auto box = [&](const QString &name) {
        const auto m =
            QRegularExpression("Page\\s+1 " + name + ":\\s+([-\\d.]+)\\s+([-\\d.]+)").match(boxes);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())
                            : QPointF(-1, -1);
    };
    EXPECT_NEAR(box("TrimBox").x() - box("BleedBox").x(), 9, 0.01) << boxes.toStdString();
    EXPECT_NEAR(box("TrimBox").y() - box("BleedBox").y(), 9, 0.01) << boxes.toStdString();

    // The window: each frame's text where it was before the print. The
    // sheets grow by the bleed, which moves the second spread down by some
    // pixels: each frame's text is looked for in its frame and a margin
    // round it, where a spread's height away it would not be.
    const auto frames = QRegularExpression("FRAMES((?: \\d+){8})").match(run->out);
    ASSERT_TRUE(frames.hasMatch()) << run->report;
    const QStringList v = frames.captured(1).simplified().split(' ');
    const QImage before(shots + "-before.png"), after(shots + "-after.png");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    const int margin = 24;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
        // Inside the frame's edges, where its handles and links are not.
        const QRect inside = QRect(QPoint(v[4 * frame].toInt(), v[4 * frame + 1].toInt()),
                                   QPoint(v[4 * frame + 2].toInt(), v[4 * frame + 3].toInt()))
                                 .adjusted(4, 4, -4, -4);
        const QList<QPoint> text = inkWithin(before, inside);
        ASSERT_GT(text.size(), 40) << "no text drawn in the frame before the print";
        EXPECT_GE(inkMatchedNear(text, after, margin), text.size() * 3 / 4)
            << "of " << text.size() << " dark pixels of the text";
    }
}
