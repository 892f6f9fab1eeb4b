// placeholder: being written
#include "model/free_format.h"
#include <cstdlib>
