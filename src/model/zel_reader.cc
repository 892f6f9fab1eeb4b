// placeholder: being written
#include "model/zel_reader.h"
#include <cstdlib>
