/*
 * Hands each thread its own scratch, built on the first call.
 */
#include "evolution/OperatorContext.h"

OperatorScratch& OperatorScratch::forThisThread()
{
    static thread_local OperatorScratch scratch;
    return scratch;
}
