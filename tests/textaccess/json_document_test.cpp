#include "textaccess/json_document.h"
