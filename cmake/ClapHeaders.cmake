# CLAP's headers from Debian's archive (scripts/clap-headers.sh, which also gives the licence text the
# packages ship), for the CLAP plug-in and our CLAP host, on every platform.
execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/clap-headers.sh"
                OUTPUT_VARIABLE clap_headers OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "CLAP headers: ${clap_headers}")
set(CORVALIS_CLAP_LICENCE "${clap_headers}/LICENSE")

add_library(corvalis_clap_headers INTERFACE)
target_include_directories(corvalis_clap_headers SYSTEM INTERFACE "${clap_headers}")
