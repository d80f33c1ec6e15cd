// Stands for a source of the services floor that uses its own floor and the floors below it.
// Compiled with the services floor's include folders, it must build.
#include "platform/base/Numbers.h"
#include "platform/shell/Window.h"
#include "services/Kielimoduli.h"

int main()
{
    return Kielimoduli::all().empty() ? 1 : 0;
}
