# Sourced by the scripts that run our programs under Wine: one pinned
# environment, so a test sees the same Windows on every machine.
# ZINTU_WINEPREFIX names the prefix; it is never the user's ~/.wine.
# ZINTU_RUN_ARCH (i686 or x86_64, see tools/arch.sh) picks the loader.
export WINEPREFIX=${ZINTU_WINEPREFIX:?ZINTU_WINEPREFIX must name a Wine prefix}
case ${ZINTU_RUN_ARCH:-i686} in
  i686)
    export WINEARCH=win32
    zintu_wine_loader=/usr/lib/wine/wine
    ;;
  x86_64)
    # Debian's wine script prefers the 32-bit loader; call the 64-bit one
    # directly, and make Wine's own helpers (wineboot...) use it too.
    export WINEARCH=win64
    zintu_wine_loader=/usr/lib/wine/wine64
    ;;
esac
export WINELOADER=$zintu_wine_loader
export WINEDEBUG=${WINEDEBUG:--all}
# No mono or gecko prompts: nothing here needs .NET or the HTML control.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}"mscoree,mshtml="
export TZ=${ZINTU_TZ:-UTC}
export LANG=C.UTF-8 LC_ALL=C.UTF-8

zintu_wine() { "$zintu_wine_loader" "$@"; }

# A prefix is ready once its mark is in it. Test prefixes have a mark of
# their own (below), so that one an older set-up made is made anew; the
# user's prefix, which holds the browser's settings, keeps its mark.
if [ -n "${ZINTU_MANAGED_WINDOWS:-}" ]; then
  zintu_ready_mark=.zintu-ready
else
  zintu_ready_mark=.zintu-ready-unmanaged
fi

# Makes the prefix once (serialised, since tests start in parallel).
zintu_wine_prefix() {
  [ -f "$WINEPREFIX/$zintu_ready_mark" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/$zintu_ready_mark" ] && exit 0
    rm -rf "$WINEPREFIX"
    if ! zintu_wine wineboot -i >"$WINEPREFIX.log" 2>&1; then
      echo "wine-env.sh: could not make the Wine prefix $WINEPREFIX with $zintu_wine_loader:" >&2
      cat "$WINEPREFIX.log" >&2
      exit 1
    fi
    zintu_wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
    # The fonts pages name most, served by metric-compatible families that
    # are the same on every machine, so text measures alike everywhere.
    local key='HKCU\Software\Wine\Fonts\Replacements'
    zintu_wine reg add "$key" /v 'Times New Roman' /d 'Liberation Serif' /f >/dev/null 2>&1
    zintu_wine reg add "$key" /v 'Arial' /d 'Liberation Sans' /f >/dev/null 2>&1
    zintu_wine reg add "$key" /v 'Courier New' /d 'Liberation Mono' /f >/dev/null 2>&1
    # Title-bar and scroll-bar glyphs come from Marlett, which this Wine
    # does not find in its data folder; the prefix's own font folder is read.
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # Tests and benchmarks draw on an Xvfb with no window manager. Wine hides
    # a window that a window manager manages by waiting up to 2 s for the
    # manager to take it away, so every closed window and dialog cost 2 s;
    # windows that no manager manages go at once. The prefix of the user's
    # own desktop (tools/run.sh) keeps its windows managed.
    if [ -z "${ZINTU_MANAGED_WINDOWS:-}" ]; then
      zintu_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    fi
    wineserver -w
    touch "$WINEPREFIX/$zintu_ready_mark"
  ) 9>"$WINEPREFIX.lock"
}

# Starts an Xvfb of its own on a display number it picks itself (no race
# with another starting at the same moment); sets zintu_xvfb_pid and
# zintu_xvfb_display (":N"). The server inherits none of the caller's other
# descriptors (a held lock stays with the caller).
zintu_start_xvfb() {
  local fd
  exec {fd}< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null 8>&- 9>&- & echo "pid $!")
  read -r _ zintu_xvfb_pid <&$fd
  read -r zintu_xvfb_display <&$fd
  exec {fd}<&-
  zintu_xvfb_display=:$zintu_xvfb_display
}

# Window tests run each in a slot of their own: a display, and a prefix of
# the slot (so a wineserver, a desktop and a focus of its own), the slot
# held for the test's whole run. ZINTU_DISPLAY_POOL lists the displays that
# tools/test.sh started, one a slot; without it there are as many slots as
# cores, each test starting its own Xvfb.
zintu_window_slots() {
  local pool=(${ZINTU_DISPLAY_POOL:-})
  if [ ${#pool[@]} -gt 0 ]; then echo ${#pool[@]}; else nproc; fi
}

# Sets WINEPREFIX to slot K's prefix, made once as a copy of the prepared
# prefix ZINTU_WINEPREFIX (far quicker than making one). Wine's program
# files (most of a prefix's 700 MB) are shared as hard links; every other
# file is a copy of its own, since Wine writes a file that has other links
# (the registry, ini files) in place, which would reach every prefix.
zintu_window_prefix() {
  export WINEPREFIX=$ZINTU_WINEPREFIX-window$1
  [ -f "$WINEPREFIX/$zintu_ready_mark" ] && return 0
  (
    flock 9
    [ -f "$WINEPREFIX/$zintu_ready_mark" ] && exit 0
    new=$WINEPREFIX.new
    rm -rf "$WINEPREFIX" "$new"
    cp -al "$ZINTU_WINEPREFIX" "$new" || exit 1
    find "$new" -type f ! -path "$new/drive_c/windows/system32/*" ! -path "$new/drive_c/windows/syswow64/*" \
      ! -path "$new/drive_c/windows/winsxs/*" -exec sh -c \
      'for f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f" || exit 1; done' sh {} + || exit 1
    # The copy is whole or absent: the ready mark comes with the last move.
    mv "$new" "$WINEPREFIX"
  ) 9>"$WINEPREFIX.lock"
  [ -f "$WINEPREFIX/$zintu_ready_mark" ]
}
