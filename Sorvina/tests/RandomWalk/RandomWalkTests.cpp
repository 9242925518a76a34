/*
 * Drives the real program with seeded random input and turns the outcome into test results. The
 * C++ side prepares a folder, hands a shell script to an X server session and judges what comes
 * back: the exit status, the printed marks and the program's log. The script launches the program
 * under openbox, surveys its windows on each turn of its loop, notes an event and then sends it
 * with xdotool. The order matters: the fixtures must exist before the script starts, because it
 * copies them once, and the events file is read only after the script has ended.
 */
#include "ProgramScript.h"
#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

// The real program walked at random, as a new user tries it: clicks,
// double and right clicks, drags with and without modifier keys, the wheel,
// typing, the editing and moving keys, the common shortcuts, menus opened
// and their items chosen, in whichever of the program's windows is up. A
// seed fixes the walk's choices. Every few seconds the program must answer
// a key within a bounded wait; at the end it quits with Don't Save, ends
// with status 0 and leaves no crash report for the next launch, and it
// never prints a warning or an error on the way.

namespace {

using programscript::Prelude;

// The walk, after the prelude. $2 is the walk's folder, $3 the seed, $4 the
// seconds to walk, $5 the file the events are written to. It exits 0 when
// the program came through; else it prints what went wrong (CRASHED,
// HUNG, EXIT n, CRASH-REPORT, QUIT-REFUSED, NO-WINDOW) with the exit
// code naming it.
//
// What the walk may touch: the program's own windows only (a point is
// clicked only where a window of the program is the topmost thing on the
// screen), files only in the walk's folder. File panels (and the print
// dialog, whose file field and chooser are a file panel's too) never get
// random events: while one is up, the walk types the path of a file in its
// folder into it and accepts it, or cancels it. The program runs with the
// walk's folder as its home and working folder, with no printer (a print
// goes to a file beside the document), with stand-ins for the programs that
// open addresses (they note the address), without the desktop's list of
// applications (Open With offers none), and, where the system allows a
// private mount namespace, on a file system that is read-only but for its
// own folders.
const QString Walk = QStringLiteral(R"SH(
        folder=$2; seed=$3; seconds=$4; events=$5
        docs=$folder/home/Documents
        mkdir -p "$docs" "$folder/tmp" "$folder/bin" "$folder/share"
        mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
        export HOME=$folder/home TMPDIR=$folder/tmp
        cd "$docs" || exit 2
        for tool in xdg-open xdg-email gio gvfs-open kde-open kde-open5 kfmclient gnome-open \
                    x-www-browser www-browser sensible-browser firefox; do
            printf '#!/bin/sh\necho "$0 $*" >>"%s/opened.txt"\n' "$folder" >"$folder/bin/$tool"
            chmod +x "$folder/bin/$tool"
        done
        export PATH=$folder/bin:$PATH BROWSER=$folder/bin/xdg-open
        for entry in /usr/share/*; do
            [ "${entry##*/}" = applications ] || ln -sf "$entry" "$folder/share/"
        done
        export XDG_DATA_DIRS=$folder/share
        export CUPS_SERVER=$folder/no-printer-server
        unset PRINTER LPDEST
        cp "$folder"/fixtures/* "$docs/" 2>/dev/null

        # The program's own folders stay writable; the rest of the file
        # system is read-only to it.
        writable="$folder $XDG_CONFIG_HOME $XDG_DATA_HOME $XDG_CACHE_HOME $XDG_STATE_HOME $XDG_RUNTIME_DIR"
        sandboxed=0
        if [ "${SORVINA_WALK_SANDBOX:-1}" = 1 ] && unshare -m --propagation private true 2>/dev/null; then
            sandboxed=1
        fi
        echo "SANDBOX $sandboxed"
        launch() {
            if [ $sandboxed = 1 ]; then
                unshare -m --propagation private sh -c '
                    for keep in $1; do mount --bind "$keep" "$keep" || exit 120; done
                    findmnt -rno TARGET | while read -r target; do
                        case " $1 " in *" $target "*) continue ;; esac
                        case "$target" in
                            /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) ;;
                            *) mount -o remount,bind,ro "$target" 2>/dev/null ;;
                        esac
                    done
                    shift; exec "$@"' walk "$writable" "$prog" >>"$1" 2>&1 &
            else
                "$prog" >>"$1" 2>&1 &
            fi
            pid=$!
        }

        started=$(date +%s)
        count=0
        # Each event as a line: its number, the seconds since the start, the
        # title of the window it went to, what it was.
        note() {
            count=$(( count + 1 ))
            echo "$count $(( $(date +%s) - started ))s [$wt] $*" >>"$events"
        }
        fail() { note "FAILED: $1"; echo "$1"; exit ${2:-30}; }
        # R: a random number below $1; P: one of the arguments. (RANDOM is
        # read in this shell alone: a subshell would draw from a seed of
        # its own.)
        RANDOM=$seed
        rnd() { R=$(( ((RANDOM << 15) | RANDOM) % $1 )); }
        pick() { rnd $#; shift $R; P=$1; }
        pause() { rnd $1; sleep "0.$(printf '%02d' $(( R + 3 )))"; }

        # Window kinds, by title: a file panel, or the print dialog (titled
        # by its document's name alone, beside the document's window, which
        # adds its editor's name).
        panel_title() {
            case "$1" in
                *Save* | *Open* | *Import* | *Export* | *Choose* | *Select* | *Load* | \
                *Locate* | *"Link to"* | *File* | *Folder* | *Directory* | *Browse* | \
                *Place* | *Print*) return 0 ;;
            esac
            return 1
        }
        print_dialog_title() {
            [ -n "$1" ] || return 1
            local t
            for t in "${title_of[@]}"; do
                case "$t" in "$1 - "*) return 0 ;; esac
            done
            return 1
        }
        # The program's shown windows: ws (ids), titles, kinds (popup for
        # menus and pop-up lists, tooltip, panel, print or window), and the
        # order they came in. A window's title and kind are read once, when
        # it first shows.
        order=""
        declare -A title_of kind_of
        survey() {
            ws=($(ids)); titles=(); kinds=()
            local w t state
            for w in "${ws[@]}"; do
                if [ -z "${kind_of[$w]:-}" ]; then
                    t=$(xdotool getwindowname $w 2>/dev/null)
                    title_of[$w]=$t
                    order="$order $w"
                    state=$(xwininfo -id $w 2>/dev/null | awk '/Override Redirect State/ { print $4 }')
                    if [ "$state" = yes ]; then
                        case "$(xprop -id $w _NET_WM_WINDOW_TYPE 2>/dev/null)" in
                            *TOOLTIP*) kind_of[$w]=tooltip ;;
                            *) kind_of[$w]=popup ;;
                        esac
                    elif panel_title "$t"; then kind_of[$w]=panel
                    elif print_dialog_title "$t"; then kind_of[$w]=print
                    else kind_of[$w]=window
                    fi
                fi
                titles+=("${title_of[$w]}"); kinds+=("${kind_of[$w]}")
            done
        }
        # The newest window of the given kinds (index into ws in I).
        newest() {
            local w i found=-1
            for w in $order; do
                for i in "${!ws[@]}"; do
                    [ "${ws[$i]}" = "$w" ] || continue
                    case " $* " in *" ${kinds[$i]} "*) found=$i ;; esac
                done
            done
            I=$found
            [ $I -ge 0 ]
        }
        screen_w=$(xdpyinfo 2>/dev/null | awk '/dimensions/ { split($2, d, "x"); print d[1] }')
        screen_h=$(xdpyinfo 2>/dev/null | awk '/dimensions/ { split($2, d, "x"); print d[2] }')
        : ${screen_w:=1600} ${screen_h:=1200}
        # Window $1's place on the screen: RX RY RW RH.
        rect() {
            RW=0
            eval $(xwininfo -id $1 2>/dev/null | awk '
                /Absolute upper-left X/ { print "RX=" $4 }
                /Absolute upper-left Y/ { print "RY=" $4 }
                /^  Width/ { print "RW=" $2 }
                /^  Height/ { print "RH=" $2 }')
            [ "$RW" -gt 0 ]
        }
        # Whether the point $1 $2 is in the client area of the topmost
        # window there (every window the window manager manages is the
        # program's; a frame, its title bar and the bare screen are not).
        ours_at() {
            local x=$1 y=$2 w l r t b
            [ $x -ge 0 ] && [ $y -ge 0 ] && [ $x -lt $screen_w ] && [ $y -lt $screen_h ] || return 1
            for w in $(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*' | tac); do
                w=$(( w ))
                case " ${ws[*]} " in *" $w "*) ;; *) continue ;; esac
                rect $w || continue
                read -r l r t b < <(xprop -id $w _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9][0-9]*' | paste -sd ' ')
                : ${l:=0} ${r:=0} ${t:=0} ${b:=0}
                [ $x -ge $(( RX - l )) ] && [ $x -lt $(( RX + RW + r )) ] &&
                    [ $y -ge $(( RY - t )) ] && [ $y -lt $(( RY + RH + b )) ] || continue
                [ $x -ge $RX ] && [ $x -lt $(( RX + RW )) ] && [ $y -ge $RY ] && [ $y -lt $(( RY + RH )) ]
                return
            done
            return 1
        }
        # A random point of window W (geometry in X Y WIDTH HEIGHT) where
        # it is the program's: PX PY. Points near the top (menu bars, tool
        # bars) come more often than their share.
        point() {
            local tries
            for tries in 1 2 3 4 5 6; do
                rnd $WIDTH; PX=$(( X + R ))
                rnd 4
                if [ $R = 0 ]; then rnd $(( HEIGHT < 60 ? HEIGHT : 60 )); else rnd $HEIGHT; fi
                PY=$(( Y + R ))
                [ "$kind" = popup ] && return 0
                ours_at $PX $PY && return 0
            done
            return 1
        }
        # The keyboard at one of the program's windows.
        keyboard_ours() {
            local f
            f=$(xdotool getwindowfocus 2>/dev/null) || return 1
            case " ${ws[*]} " in *" $f "*) return 0 ;; esac
            return 1
        }
        words=(Summer fair "on the Green" Lorem ipsum 2026 42 0 -3 "12.5" 999999 "100%"
               "Ünïcödé" "straße" "日本語" "שלום" "مرحبا" "naïve café" "ﬁ ligature"
               "a" "," "." ";" "(" ")" "\"" "'" "&" "@" "#" "*" "+" "=" "<" ">" "|" "?"
               "Supercalifragilisticexpialidocious" "Tab	and" "The quick brown fox jumps over the lazy dog")
        keys=(Return KP_Enter Escape Tab shift+Tab Delete BackSpace Up Down Left Right
              shift+Up shift+Down shift+Left shift+Right ctrl+Left ctrl+Right alt+Up alt+Down
              Home End Page_Up Page_Down shift+Home shift+End space F1 F2 Menu
              a b c e f g h i k l m n o p r s t u v w x y z 0 1 5 9 plus minus)
        shortcuts=(ctrl+z ctrl+z ctrl+shift+z ctrl+x ctrl+c ctrl+v ctrl+v ctrl+shift+v ctrl+a
                   ctrl+d ctrl+b ctrl+u ctrl+plus ctrl+minus ctrl+0 ctrl+n ctrl+shift+n ctrl+o
                   ctrl+w ctrl+s ctrl+shift+s ctrl+e ctrl+shift+e ctrl+p ctrl+shift+p ctrl+comma
                   ctrl+i ctrl+shift+i ctrl+t ctrl+m ctrl+question ctrl+shift+c ctrl+shift+o)
        menus=(f e v g o w h)
        modifiers=(none none none shift alt ctrl ctrl+shift)

        # One random event into window W (index I).
        event() {
            W=${ws[$I]}; wt=${titles[$I]}; kind=${kinds[$I]}
            rect $W || return 0
            X=$RX; Y=$RY; WIDTH=$RW; HEIGHT=$RH
            if [ $kind != popup ] && [ "$(xdotool getwindowfocus 2>/dev/null)" != $W ]; then
                xdotool windowactivate $W >/dev/null 2>&1; sleep 0.15
            fi
            rnd 100
            local what=$R mod
            if [ $what -lt 22 ]; then
                point || return 0
                pick 1 1 1 1 1 1 2 3; note "click $P at $PX,$PY"
                xdotool mousemove $PX $PY click $P
            elif [ $what -lt 27 ]; then
                point || return 0
                note "double-click at $PX,$PY"
                xdotool mousemove $PX $PY click --repeat 2 --delay 80 1
            elif [ $what -lt 32 ]; then
                point || return 0
                note "right-click at $PX,$PY"
                xdotool mousemove $PX $PY click 3
            elif [ $what -lt 43 ]; then
                point || return 0
                local x0=$PX y0=$PY steps i
                point || return 0
                pick "${modifiers[@]}"; mod=$P
                rnd 7; steps=$(( R + 2 ))
                note "drag ($mod) $x0,$y0 to $PX,$PY in $steps"
                [ $mod = none ] || xdotool keydown $mod
                xdotool mousemove $x0 $y0 sleep 0.05 mousedown 1
                for i in $(seq 1 $steps); do
                    xdotool mousemove $(( x0 + (PX - x0) * i / steps )) $(( y0 + (PY - y0) * i / steps )) sleep 0.03
                done
                xdotool mouseup 1
                [ $mod = none ] || xdotool keyup $mod
            elif [ $what -lt 48 ]; then
                point || return 0
                pick 4 4 5 5 6 7; local button=$P
                pick none none ctrl shift alt; mod=$P
                rnd 5; local turns=$(( R + 1 ))
                note "wheel $button x$turns ($mod) at $PX,$PY"
                xdotool mousemove $PX $PY
                [ $mod = none ] || xdotool keydown $mod
                xdotool click --repeat $turns --delay 30 $button
                [ $mod = none ] || xdotool keyup $mod
            elif [ $what -lt 57 ]; then
                keyboard_ours || return 0
                pick "${words[@]}"; note "type '$P'"
                xdotool type --delay 12 -- "$P"
            elif [ $what -lt 73 ]; then
                keyboard_ours || return 0
                pick "${keys[@]}"; note "key $P"
                xdotool key --clearmodifiers $P
            elif [ $what -lt 86 ]; then
                keyboard_ours || return 0
                pick "${shortcuts[@]}"; note "shortcut $P"
                xdotool key --clearmodifiers $P
            elif [ $what -lt 97 ]; then
                keyboard_ours || return 0
                [ $kind = window ] || return 0
                pick "${menus[@]}"; local menu=$P downs subdowns=-1 sub=""
                rnd 12; downs=$R
                rnd 4; [ $R != 0 ] || { rnd 5; subdowns=$R; sub=" right, $R down"; }
                pick Return Return Return Escape; local answer=$P
                note "menu alt+$menu, $downs down$sub, $answer"
                xdotool key --clearmodifiers alt+$menu; sleep 0.3
                [ $downs = 0 ] || xdotool key --delay 40 $(printf 'Down %.0s' $(seq 1 $downs))
                if [ $subdowns -ge 0 ]; then
                    xdotool key Right; sleep 0.2
                    [ $subdowns = 0 ] || xdotool key --delay 40 $(printf 'Down %.0s' $(seq 1 $subdowns))
                fi
                xdotool key $answer
            else
                keyboard_ours || return 0
                # Now and then the program is quit (its changes not saved)
                # and started again: the end of a run is walked too.
                rnd 3
                if [ $R = 0 ]; then
                    note "quit and launch again"
                    quit_and_check
                    launch "$log"; launched
                else
                    note "shortcut ctrl+w"
                    xdotool key --clearmodifiers ctrl+w
                fi
            fi
        }

        # A file panel gets the path of a file of the walk's folder and
        # Return, or Escape; the print dialog Return or Escape (with no
        # printer it prints to a file beside the document).
        saved_names=0
        panel_step() {
            W=${ws[$I]}; wt=${titles[$I]}
            xdotool windowactivate $W >/dev/null 2>&1
            wait_for 10 test "$(xdotool getwindowfocus 2>/dev/null)" = "$W" || { note "panel not focused"; return 0; }
            rnd 10
            if [ ${kinds[$I]} = print ]; then
                if [ $R -lt 4 ] && [ $sandboxed = 1 ]; then note "print: Return"; xdotool key Return
                else note "print: Escape"; xdotool key Escape; fi
            elif [ $R -lt 3 ]; then
                note "panel: Escape"; xdotool key Escape
            else
                local name
                rnd 2
                if [ $R = 0 ]; then
                    pick $(ls "$docs" 2>/dev/null) walk; name=$P
                else
                    saved_names=$(( saved_names + 1 )); name=walk-$seed-$saved_names
                fi
                note "panel: $docs/$name"
                xdotool key --clearmodifiers ctrl+a
                xdotool type --delay 8 -- "$docs/$name"
                sleep 0.3
                xdotool key Return
            fi
            sleep 0.5
        }

        # The program answers a key (a Shift) within a bounded wait.
        unanswered=0
        check_alive() {
            running || return 1
            survey
            keyboard_ours || { newest window panel print && xdotool windowactivate ${ws[$I]} >/dev/null 2>&1; sleep 0.3; }
            if ! keyboard_ours; then
                # No window of the program takes the keyboard: for a while
                # (windows on their way), never for long.
                unanswered=$(( unanswered + 1 ))
                [ $unanswered -lt 24 ] || fail "NO-KEYBOARD" 32
                return 0
            fi
            unanswered=0
            caught_up 60 || { running && fail "HUNG" 32; return 1; }
        }

        # The program's first window after a launch, and no crash report.
        launched() {
            local i
            # A new process: X may give its windows the numbers of the last one's.
            title_of=(); kind_of=(); order=""
            for i in $(seq 1 $(( launch_wait * 10 ))); do
                running || { wait $pid; fail "EXIT $? AT LAUNCH" 34; }
                [ -n "$(ids)" ] && break
                sleep 0.1
            done
            [ -n "$(ids)" ] || fail "NO-WINDOW AT LAUNCH" 35
            caught_up_launch
            named "Crash Report" >/dev/null && fail "CRASH-REPORT" 33
            note "launched"
        }
        caught_up_launch() {
            survey
            newest window panel print || return 0
            xdotool windowactivate ${ws[$I]} >/dev/null 2>&1
            sleep 0.5
            keyboard_ours && caught_up 60
            sleep 2
        }
        # Quit with Don't Save for every document: open panels and dialogs
        # are cancelled first, the quit's questions answered with their
        # last button (Don't Save, Discard Changes). The program ends with
        # status 0 and leaves no crash report.
        quit_and_check() {
            local attempt before
            for attempt in $(seq 1 15); do
                running || break
                survey
                if newest panel print; then
                    xdotool windowactivate ${ws[$I]} >/dev/null 2>&1; sleep 0.3
                    wt=${titles[$I]}; note "quit: Escape"
                    xdotool key Escape; sleep 0.5; continue
                fi
                if newest popup; then xdotool key Escape; sleep 0.3; continue; fi
                newest window || { sleep 1; continue; }
                W=${ws[$I]}; wt=${titles[$I]}
                xdotool windowactivate $W >/dev/null 2>&1; sleep 0.3
                before=$(ids)
                note "quit: ctrl+q"
                xdotool key --clearmodifiers ctrl+q
                wait_for 3 ended && break
                survey
                if newer "$before" >/dev/null; then
                    # The question of the quit: its third button.
                    newest window || continue
                    xdotool windowactivate ${ws[$I]} >/dev/null 2>&1; sleep 0.3
                    wt=${titles[$I]}; note "quit: Don't Save"
                    xdotool key --clearmodifiers Tab Tab space
                    wait_for 5 ended && break
                else
                    # Something of the walk's holds the quit up (a dialog):
                    # it is left with Escape.
                    note "quit: Escape"
                    xdotool key --clearmodifiers Escape
                fi
            done
            running && fail "QUIT-REFUSED" 36
            wait $pid; local code=$?
            pid=0
            [ $code = 0 ] || fail "EXIT $code" 31
            [ -z "$(find "$XDG_DATA_HOME" -path '*/CrashReports/*' -type f 2>/dev/null)" ] || fail "CRASH-REPORT" 33
            note "ended"
        }

        cat >"$folder/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
XML
        openbox --sm-disable --config-file "$folder/openbox.xml" >/dev/null 2>&1 & wm=$!
        wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
            { echo "NO-WINDOW-MANAGER"; exit 2; }
        RANDOM=$seed
        launch "$log"
        wt=""; note "launch (seed $seed)"
        launched
        # The walk starts in a new document, as a new user does.
        xdotool key --clearmodifiers ctrl+n
        wait_for $window_wait named "New Document" >/dev/null &&
            focus $(named "New Document") && xdotool key --clearmodifiers Return
        wait_for $window_wait named Untitled >/dev/null
        note "new document"
        deadline=$(( $(date +%s) + seconds ))
        next_check=$(( $(date +%s) + 5 ))
        idle=0
        while [ $(date +%s) -lt $deadline ]; do
            if ! running; then
                wait $pid; code=$?; pid=0
                # The walk chose Quit itself.
                [ $code = 0 ] || fail "EXIT $code" 31
                [ -z "$(find "$XDG_DATA_HOME" -path '*/CrashReports/*' -type f 2>/dev/null)" ] || fail "CRASH-REPORT" 33
                wt=""; note "ended by the walk; launch again"
                launch "$log"; launched
                continue
            fi
            survey
            if [ ${#ws[@]} = 0 ]; then
                # Every window minimized or on its way: the window manager
                # brings one back.
                idle=$(( idle + 1 ))
                [ $idle -lt 300 ] || fail "NO-WINDOW" 35
                for w in $(xdotool search --pid $pid 2>/dev/null); do xdotool windowactivate $w >/dev/null 2>&1; done
                sleep 0.2; continue
            fi
            idle=0
            if newest panel print; then
                panel_step
            else
                rnd 10
                if [ $R -lt 6 ]; then newest window popup || I=0
                else rnd ${#ws[@]}; I=$R; fi
                [ "${kinds[$I]}" = tooltip ] || event
                pause 30
            fi
            if [ $(date +%s) -ge $next_check ]; then
                check_alive || true
                next_check=$(( $(date +%s) + 5 ))
            fi
        done
        wt=""; note "the walk's time is up"
        quit_and_check
        # The next launch offers no crash report; it quits cleanly too.
        launch "$log"; launched
        quit_and_check
        echo "EVENTS $count"
        echo "WALKED"
)SH");

// Files a walk's panels may name: pictures to place, a text to import.
void writeFixtures(const QString &folder)
{
    // The script copies this folder's files into the walk's Documents folder, and panel_step picks
    // names from there. It adds the word "walk" to the names it picks from, so a choice remains
    // even when no fixture could be written; a missing one only narrows the walk.
    QDir().mkpath(folder);
    // RGB32 has no transparency, so the same image can go out as PNG and as JPEG, which cannot
    // hold an alpha channel.
    QImage image(480, 320, QImage::Format_RGB32);
    // A new QImage of a given size starts with undefined pixels, so the whole surface is filled
    // before anything is drawn on it.
    image.fill(QColor(40, 110, 190));
    QPainter painter(&image);
    // An orange block off centre, over x 60 to 259 and y 60 to 179 of the 480 by 320 picture,
    // makes a flipped or turned copy look different from the original.
    painter.fillRect(60, 60, 200, 120, QColor(230, 160, 40));
    // Painting ends here, before the saves. Left to its destructor, the painter would stay active
    // on the image until the function returned, after both files were written.
    painter.end();
    // QImage takes the file format from the suffix, so the name alone decides that this one is a
    // PNG.
    image.save(folder + QStringLiteral("/photo.png"));
    // The same pixels as a JPEG give the panels a second picture format to open or place. The
    // result of the save is not looked at: without this file the walk still runs, with one name
    // fewer to pick.
    image.save(folder + QStringLiteral("/photo.jpg"));
    // The file is closed, and its text flushed, when this object goes at the end of the function.
    // That is before walk starts the script, so the copy made there is complete.
    QFile text(folder + QStringLiteral("/notes.txt"));
    if (text.open(QIODevice::WriteOnly))
        text.write("A few lines of text to import.\nA second paragraph.\n");
}

// The two members are filled separately, run by the X server call and events from the file the
// script wrote. One can be there without the other: a script that stops before its first note, as
// when openbox does not come up, gives a run with no events.
struct WalkResult
{
    // Empty when there was no X server to walk on, which expectCleanWalk turns into a skip. It
    // must be tested before failureReport or a check reads through it.
    std::optional<programscript::Run> run;
    // The text of the events file, one line for each call of the script's note function: a number,
    // the seconds since the start, the window's title in brackets and the action. Seed 7 begins
    // with a line like "1 0s [] launch (seed 7)", its title blank because no window is up yet.
    // Launches, quits and a panel that did not take the focus are noted as well, so not every line
    // stands for input sent.
    QString events;
};

// Blocks until the script has ended and leaves all judgement to the caller. The seed fixes the
// sequence of random numbers, which the script reduces to ranges: of 0 to 99, for example, 0 to 21
// means a click and 22 to 26 a double-click. How many numbers are used up depends on the windows
// shown, their sizes and the clock, so two walks from one seed begin alike but can drift apart.
WalkResult walk(unsigned seed, int seconds)
{
    const QString folder = testsupport::temporaryFolder();
    // The fixtures get a folder of their own and are not put straight into Documents, which the
    // script creates itself. The walk then works on copies, and a save over photo.png leaves the
    // file written here as it was.
    writeFixtures(folder + QStringLiteral("/fixtures"));
    // The script only ever appends to this file, so the name must be unused when a walk starts;
    // lines of an earlier walk would otherwise be counted and reported with the new ones.
    const QString events = folder + QStringLiteral("/events.txt");
    WalkResult result;
    // Prelude has to come first, because Walk calls its shell functions and reads its variables
    // without defining them. The order of the list is what the script's numbered parameters rely
    // on. The time limit is the walking time plus 900 seconds, in milliseconds: 45 seconds give
    // 945000. The margin covers what the walking time leaves out, such as the first launch, the
    // final quit with its repeated attempts, and the second launch and quit that look for a crash
    // report.
    result.run = programscript::runOnXServer(
        Prelude + Walk, {folder, QString::number(seed), QString::number(seconds), events},
        (seconds + 900) * 1000);
    QFile file(events);
    // The file is missing when the script never reached its first note, which comes only after the
    // window manager is up. The events then stay empty and the caller judges by the run alone.
    if (file.open(QIODevice::ReadOnly))
        result.events = QString::fromUtf8(file.readAll());
    // scripts/random-walk keeps every event of a walk.
    const QString kept = qEnvironmentVariable("SORVINA_RANDOM_WALK_EVENTS");
    // The copy is made before anyone looks at the result, so the events of a failed walk are kept
    // too.
    if (!kept.isEmpty()) {
        QFile copy(kept);
        // Opening for writing empties a file that is already there. When several walks run with
        // the same variable set, the file holds the events of the last one only.
        if (copy.open(QIODevice::WriteOnly))
            copy.write(result.events.toUtf8());
    }
    return result;
}

// Names the tools the script has no substitute for. Without xwininfo, its rect function would fail
// and event would return before sending anything, leaving a walk that exercises next to nothing.
// Without xprop, the wait for the window manager could not succeed. Other helpers are not asked
// for because the script manages without them: lacking xdpyinfo it assumes a screen of 1600 by
// 1200, and lacking unshare it runs the program without the read-only file system.
bool haveTools()
{
    return testsupport::haveProgram("xdotool") && testsupport::haveProgram("openbox") &&
           testsupport::haveProgram("xwininfo") && testsupport::haveProgram("xprop");
}

// The seed, the last events and the program's output, for a failure.
std::string failureReport(unsigned seed, const WalkResult &result)
{
    // Each event ends with a newline, so a plain split would give an empty last part and count one
    // event too many.
    QStringList lines = result.events.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Taken before the list is cut, so the report gives the length of the whole walk and not of
    // the part shown.
    const qsizetype total = lines.size();
    // Keeps the last 40 lines. Of 130 events it starts at index 90 and shows numbers 91 to 130; of
    // 12 it would start at -28, which the maximum raises to 0, and all 12 are shown. The type is
    // spelled out because std::max needs both arguments alike and a bare 0 is an int. When the
    // script stopped through its fail function, the last line shown begins its action with
    // "FAILED:".
    lines = lines.mid(std::max<qsizetype>(0, total - 40));
    // The events go in last on purpose. Each arg call replaces the lowest place marker in the
    // whole string, text already inserted included, so a window title or file name holding
    // something like %2 would be filled in by a later call. The caller must have made sure that
    // run holds a value, as it is read here without a test.
    return QStringLiteral("seed %1, %2 events; the last of them:\n%3\n")
               .arg(seed)
               .arg(total)
               .arg(lines.join(QLatin1Char('\n')))
               .toStdString() +
           result.run->report;
}

// The body of each test here. A skip returns from this function only, not from the test that
// called it, so the tests make this call their last statement. The checks are expectations and not
// assertions: a walk that both ended badly and printed warnings reports both.
void expectCleanWalk(unsigned seed, int seconds)
{
    // Asked first, so that a machine without the tools skips at once and no folder or fixtures are
    // made for it.
    if (!haveTools())
        GTEST_SKIP() << "needs xdotool, openbox, xwininfo and xprop";
    const WalkResult result = walk(seed, seconds);
    // This can be known only after the attempt, since runOnXServer itself finds out whether there
    // is a display to use. An empty run is a skip and not a failure, and everything below may read
    // through it.
    if (!result.run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    // Printed for walks that pass as well, so a log shows how much each one did. A very low count
    // for the time given means that the walk was mostly waiting or found few points it was allowed
    // to click. The count has Qt's own size type, hence the cast to match the format.
    std::printf("random walk: seed %u, %d s, %lld events\n", seed, seconds,
                static_cast<long long>(result.events.count(QLatin1Char('\n'))));
    // The status tells the kind of failure: 31 for a program that ended with a status other than
    // 0, 32 for one that hung or left no window with the keyboard, 33 for a crash report, 34 for
    // an end during launch, 35 for no window and 36 for a refused quit. A 2 means that the script
    // could not set itself up, which fails the test and does not skip it. The report is built only
    // when the check fails.
    EXPECT_EQ(result.run->code, 0) << failureReport(seed, result);
    // The script prints WALKED as its very last step, after the second launch and quit. This check
    // therefore catches a script that stopped early but still ended with status 0.
    EXPECT_TRUE(result.run->out.contains(QStringLiteral("WALKED"))) << failureReport(seed, result);
    // Each launch appends the program's output and errors to one log, so a warning from a run that
    // the walk itself quit and replaced halfway still counts.
    const QStringList unexpected = programscript::unexpectedOutput(result.run->programLog);
    // The offending lines come before the report, so they are not lost below 40 events and the
    // script's output.
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(QLatin1Char('\n')).toStdString() << "\n"
                                      << failureReport(seed, result);
}

} // namespace

// Three quarters of a minute each of a few fixed walks.
TEST(RandomWalk, Seed7)
{
    // The 45 seconds are walking time, counted from when the new document is up; launching and
    // quitting come on top. The script asks whether the program still answers at most once in 5
    // seconds, so a walk this long has room for nine such checks at the most.
    expectCleanWalk(7, 45);
}

TEST(RandomWalk, Seed1913)
{
    // Another seed gives another sequence of clicks, keys and menus for the same length of time.
    // If this walk fails, its report names the seed, which can then be given to TheSeedGiven for a
    // longer run.
    expectCleanWalk(1913, 45);
}

TEST(RandomWalk, Seed50021)
{
    // The pause after an event lies between 0.03 and 0.32 seconds, so how many events fit into the
    // 45 seconds depends mostly on how fast the machine and the program answer. The count differs
    // from run to run, and no check rests on it.
    expectCleanWalk(50021, 45);
}

// The walks scripts/random-walk asks for: SORVINA_RANDOM_WALK_SEED and
// SORVINA_RANDOM_WALK_SECONDS. Skipped when they are not given.
TEST(RandomWalk, TheSeedGiven)
{
    // An unset variable and one set to nothing both read as empty here, and both lead to the skip.
    const QByteArray seed = qgetenv("SORVINA_RANDOM_WALK_SEED");
    if (seed.isEmpty())
        GTEST_SKIP() << "scripts/random-walk gives the seed";
    // Gives 0 when the variable is unset or is not a whole number, which the next line treats as
    // no length given.
    const int seconds = qEnvironmentVariableIntValue("SORVINA_RANDOM_WALK_SECONDS");
    // A length of 0 or less becomes 600 seconds, so a seed alone asks for a ten-minute walk, with
    // a time limit of 1500 seconds for the whole script. A seed that is not a plain unsigned
    // number converts to 0 and walks as seed 0; the printed line and the failure report show the
    // number really used.
    expectCleanWalk(seed.toUInt(), seconds > 0 ? seconds : 600);
}
