# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: how the sanitizers report.
# - ASan stops at the first error with a symbolized stack; LeakSanitizer runs at exit, with the
#   leaks of system libraries we do not own suppressed (scripts/lsan.supp says which and why).
# - UBSan prints a stack and stops at the first report.
_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1:check_initialization_order=1:detect_odr_violation=2}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$_here/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if command -v llvm-symbolizer >/dev/null; then
    export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer)}
fi
unset _here
