#include "runtime/heap.hpp"
