#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// Driving the real program (build/Sorvina/bin/Sorvina) as a person does: a
// bash script sends mouse and key events through xdotool on an X server and
// waits, with bounded polling, for the windows it expects.
namespace programscript {

// Shell functions for such scripts. $0 is the program, $1 the file its
// output goes to; $2 and $3 are also named doc and shot. wait_for N CMD polls CMD for up to N
// seconds; named gives the program's visible window of that title; focus gives a window the
// keyboard; ended tells whether the program ended; quit ends it from the
// window named $1; start_window_manager starts openbox on the display;
// start_with_new_document starts the program and makes a new document from
// the assistant's defaults; save_as saves the focused untitled document as
// $doc through the Save As panel; newer lists the windows shown since a list
// of ids was taken; caught_up waits until the program has taken every event
// sent so far (a window of the program must have the keyboard), taken_time
// answers the time of the latest press the program has taken.
extern const QString Prelude;
// The shell function ids alone (the program's shown windows, pid in $pid),
// for a script that sets up the rest by itself.
extern const QString WindowIds;

struct Run
{
    int code = -1;
    QString out;        // what the script printed
    QString programLog; // what the program printed (standard output and error)
    std::string report; // all of it, for a failure message
};

// Runs the script on the test's X server (or, run by hand without one, on an
// X server of its own through xvfb-run): $0 is the program, $1 the file its
// output goes to, then the given arguments. Nothing when neither X server
// can be had.
std::optional<Run> runOnXServer(const QString &script, const QStringList &arguments, int timeoutMs);

// The lines of the program's output that are not its own notes of a normal
// run ("Loaded plug-ins: ...", "Sorvina ended"): warnings, errors, noise.
QStringList unexpectedOutput(const QString &programLog);

} // namespace programscript
