// The shell program: the application object, the main window and the message loop.
#pragma once

int QelmMain(int argc, char** argv);
