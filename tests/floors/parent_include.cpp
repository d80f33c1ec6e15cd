// Names a header of a higher floor by climbing out of its own folder; the configure step refuses it.
#include "../../window/KuvaIkkuna.h"
