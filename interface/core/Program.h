#pragma once
// The program entry of KRInterface: start-up, main loop, shutdown. Returns the
// exit code, 0 on every path.
int runProgram(int argc, char** argv);
