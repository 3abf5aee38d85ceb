/*
 * Gives the browse tests their fixture type, built on the catalogue test case.
 */
#pragma once

#include "fixtures/CatalogueTestCase.h"

class BrowseTest : public CatalogueTestCase {};
