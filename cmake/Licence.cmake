# The product's licence is the agreement the editor shows, with the product's name in it; the embedded
# typefaces come with Debian's copyright file of fonts-liberation2 (CORVALIS_FONTS_COPYRIGHT, from
# cmake/Debian12Packages.cmake). Both the Linux and the Windows packages carry them. Sets CORVALIS_LICENCE
# (the licence's file) and CORVALIS_LICENCE_TEXT.

file(READ "${PROJECT_SOURCE_DIR}/resources/Agreement Opening.txt" agreement_opening)
file(READ "${PROJECT_SOURCE_DIR}/resources/Agreement Closing.txt" agreement_closing)
set(CORVALIS_LICENCE_TEXT "${agreement_opening}${CORVALIS_PRODUCT_NAME}${agreement_closing}")
set(CORVALIS_LICENCE "${CMAKE_BINARY_DIR}/packaging/LICENSE.txt")
file(WRITE "${CORVALIS_LICENCE}" "${CORVALIS_LICENCE_TEXT}")
