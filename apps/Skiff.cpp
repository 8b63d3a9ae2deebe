// Skiff: the hidden page host that renders every tab's page inside Qelm's window.
#include "pagehost/uSkiffMain.h"

int main(int argc, char** argv) { return pagehost::SkiffMain(argc, argv); }
