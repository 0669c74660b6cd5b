// The browser's front end (frontend.cpp).
#pragma once

#include "host/frontend.h"

#include <memory>

std::unique_ptr<FrontEnd> makeBrowserFrontEnd();
