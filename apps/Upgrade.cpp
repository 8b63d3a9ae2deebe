/*
 * Program entry point that passes the command line to upgrade::UpgradeMain and returns its exit
 * code.
 */
#include "updater/uMainFrm.h"

int main(int argc, char** argv) { return upgrade::UpgradeMain(argc, argv); }
