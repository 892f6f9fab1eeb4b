// placeholder: being written
#include "search/neighbour_search.h"
#include <cstdlib>
