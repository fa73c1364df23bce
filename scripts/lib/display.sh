# Sourced by the scripts that run the program's window. On a shared machine
# several runs start virtual displays at once, and one that picks "any free
# display" itself (xvfb-run -a) can race another for the same number, or
# land on one a colleague's run is about to take. So the display is chosen
# by the caller: a number of his own (--display N or NOMYRA_XVFB_DISPLAY),
# on which the script starts Xvfb, else the $DISPLAY he already runs on.
#
# nomyra_pick_display NUMBER ALLOW_DISPLAY [HINT]
#   NUMBER: the number given on the command line ("" when none).
#   ALLOW_DISPLAY: 1 when a set $DISPLAY may be used instead.
#   HINT: what else the caller may do, added to the message.
# Sets nomyra_display_prefix (an array: what to put before the program's
# command) or prints why not and returns 2.
nomyra_pick_display() {
  local number="${1:-${NOMYRA_XVFB_DISPLAY:-}}" allow="$2"
  nomyra_display_prefix=()
  if [ -z "$number" ]; then
    if [ "$allow" = 1 ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
    echo "no display to run on: set NOMYRA_XVFB_DISPLAY=N (a free display number of yours)${3:-}" >&2
    return 2
  fi
  number="${number#:}"
  if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    echo "the display is a number (e.g. --display 160), not \"$number\"" >&2
    return 2
  fi
  if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
    echo "display :$number is in use (/tmp/.X$number-lock or /tmp/.X11-unix/X$number exists): give another" >&2
    return 2
  fi
  command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed (xvfb)" >&2; return 2; }
  nomyra_display_prefix=(xvfb-run -n "$number" -s "-screen 0 ${NOMYRA_DISPLAY_SCREEN:-1280x1024x24} -noreset")
}
