# Sourced by the screenshot scripts: with VINTOR_UNITS (mm/s, mm/s-pk, in/s, in/s-pk, um-pp,
# g-pk), VINTOR_GROUP (1, 2) or VINTOR_SUPPORT (rigid, flexible) set, writes the display choice
# "Display.cfg" into the current directory, so the windows show that unit and those zones.
if [ -n "${VINTOR_UNITS:-}${VINTOR_GROUP:-}${VINTOR_SUPPORT:-}" ]; then
  printf 'units=%s\r\ngroup=%s\r\nsupport=%s\r\n' "${VINTOR_UNITS:-mm/s}" \
    "${VINTOR_GROUP:-none}" "${VINTOR_SUPPORT:-rigid}" > Display.cfg
fi
