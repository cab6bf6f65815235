@ The program that the serial boot loader client leaves in the chip's RAM before it starts it: it
@ sets up its data as any Cortex-M program does and then asks the core for a system reset, so that
@ the chip starts again from its flash, now holding the downloaded firmware. Linked at 0x20000200
@ (ResetProgram.ld); rebuilt into ResetProgramBytes.inc by build.sh. The code runs wherever the
@ image lies: it finds its data in the image relative to itself, and the client moves the vector
@ table's entries with the image.
    .syntax unified
    .cpu cortex-m0
    .thumb

    .equ STACK_TOP,        0x20006200
    .equ AIRCR,            0xE000ED0C
    .equ PRIGROUP_MASK,    0x700
    .equ VECTOR_COUNT,     76

    .section .vectors, "a"
    .word STACK_TOP
    .word Reset_Handler
    .rept VECTOR_COUNT - 2
    .word Default_Handler
    .endr

    .text
    .thumb_func
Default_Handler:
    bx lr

    .thumb_func
    .global Reset_Handler
Reset_Handler:
    @ Initialised data from its place in the image, wherever the image lies, to its place in RAM.
    adr r1, anchor
    ldr r2, =anchor
    subs r1, r1, r2
    ldr r0, =_sidata
    adds r0, r0, r1
    ldr r1, =_sdata
    ldr r2, =_edata
copy_data:
    cmp r1, r2
    bhs clear_bss
    ldr r3, [r0]
    adds r0, #4
    str r3, [r1]
    adds r1, #4
    b copy_data
clear_bss:
    ldr r1, =_sbss
    ldr r2, =_ebss
    movs r3, #0
clear_word:
    cmp r1, r2
    bhs request_reset
    str r3, [r1]
    adds r1, #4
    b clear_word
request_reset:
    @ Key and SYSRESETREQ, keeping the priority grouping that is set.
    ldr r1, =AIRCR
    ldr r2, [r1]
    ldr r3, =PRIGROUP_MASK
    ands r2, r3
    ldr r3, =reset_request
    ldr r3, [r3]
    orrs r2, r3
    dsb
    str r2, [r1]
    dsb
wait_for_reset:
    @ Counts the turns until the reset takes the core.
    ldr r0, =wait_turns
    ldr r3, [r0]
    adds r3, #1
    str r3, [r0]
    b wait_for_reset
    .align 2
anchor:
    .ltorg

    .data
    .align 2
reset_request:
    .word 0x05FA0004

    .bss
    .align 2
wait_turns:
    .space 4
