// The KALDO8 PC Logger program. It takes no command-line options.
#include "app/main_window.h"

int main(int argc, char** argv) { return kaldo::run(argc, argv); }
