/*
 * Program entry point that passes the command line to QelmMain and returns its result.
 */
#include "shell/uQelmApp.h"

int main(int argc, char** argv) { return QelmMain(argc, argv); }
