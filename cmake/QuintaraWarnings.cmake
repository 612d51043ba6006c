add_library(quintara_warnings INTERFACE)
target_compile_options(quintara_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
