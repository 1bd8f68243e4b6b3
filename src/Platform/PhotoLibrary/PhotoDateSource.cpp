#include "Platform/PhotoLibrary/PhotoDateSource.h"
