#include "textio/channel.hpp"
