// The pikselora program: start-up, then the event loop.
#include "app/ProgramStart.h"

int main(int argc, char** argv)
{
    return ProgramStart::run(argc, argv);
}
