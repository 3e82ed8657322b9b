#!/usr/bin/env bash
# The barn's server is a program without a display: neither it nor the libraries it is built
# from (datacore, barncore, barnserver, services, platform) may bring in Qt's GUI or widgets.
# Read from the built program as the system's loader sees it, and from the link line it was
# made with. Usage: core_links.sh <vetrilo-barn> <its link.txt>
set -euo pipefail
program=$1 linkline=$2
bad=0
if ldd "$program" | grep -E 'libQt6(Gui|Widgets|PrintSupport|Charts|OpenGL)'; then
    echo "FAIL: $program loads the libraries above"
    bad=1
fi
if tr ' ' '\n' < "$linkline" | grep -E 'Qt6(Gui|Widgets)|lib(ui|platformdesktop|calendarui|data|worklist)\.a$'; then
    echo "FAIL: $program is linked with the libraries above"
    bad=1
fi
ldd "$program" | grep libQt6Core >/dev/null || { echo "FAIL: ldd shows no QtCore: not the program expected"; bad=1; }
[ $bad -eq 0 ] && echo "vetrilo-barn links neither Qt GUI nor Qt Widgets"
exit $bad
