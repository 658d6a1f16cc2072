/*
 * Hands the arguments to KelvaroMain and exits with its result.
 */
#include "app/kelvaro.h"

int main(int argc, char** argv) { return KelvaroMain(argc, argv); }
