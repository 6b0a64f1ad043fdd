# Warnings for our own targets only; third-party code is not held to them.
add_library(survey_warnings INTERFACE)
target_compile_options(survey_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${SURVEY_WARNINGS_AS_ERRORS}>:-Werror>
                       # GCC 12 reports std::optional<std::string> members as maybe-uninitialized at -O2
                       # (a known false positive of its inliner); the warning is noise for this code.
                       $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>
                       # mingw-w64's GCC 12 reports std::string's own copies as overlapping (-Wrestrict, a
                       # known false positive at -O3 in its headers).
                       $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:${WIN32}>>:-Wno-restrict>)
