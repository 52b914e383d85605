# The Python interpreter that runs the stand-in recogniser of the tests. The system's own
# interpreter is preferred: a version-manager shim found first on PATH resolves the interpreter
# anew on every start, which turns each recogniser start into seconds. -DPython3_EXECUTABLE=...
# still chooses another.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
