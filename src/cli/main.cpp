/*
 * Hands the command line to run_cli and returns its exit status.
 */
#include "cli/cli.h"

int main(int argc, char** argv) { return quelix::run_cli(argc, argv); }
