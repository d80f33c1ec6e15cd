// Stands for a source of the services floor that reaches up to the image window, two floors higher.
// Compiled with the services floor's include folders, it must fail: that header is not found there.
#include "window/KuvaIkkuna.h"

int main()
{
    return 0;
}
