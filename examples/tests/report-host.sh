# Sourced after scripts/wine-env.sh by the report tests: REPORT_HOST is how the support report
# names the bitness of the prefix's default cscript.exe (CALVIX_CSCRIPT), which decides the
# Calvix.dll it loads.
case "$WINEARCH $CALVIX_CSCRIPT" in
*system32*) REPORT_HOST='64-bit process' ;;
win64*) REPORT_HOST='32-bit process on 64-bit Windows' ;;
*) REPORT_HOST='32-bit process' ;;
esac
