#!/bin/sh
# Fails on any message of mandoc's checks of a man page, style notes included.
# Usage: man_page_lint.sh MANDOC PAGE
messages=$("$1" -Tlint -Wall "$2" 2>&1)
status=$?
[ -z "$messages" ] || printf '%s\n' "$messages"
[ "$status" -eq 0 ] && [ -z "$messages" ]
