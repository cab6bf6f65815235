/* The reset program runs where it is written, at the start of the boot loader's free RAM; its
   data and zeroed data lie behind it. The image is padded to 428 bytes by build.sh. */
MEMORY
{
    IMAGE (rwx) : ORIGIN = 0x20000200, LENGTH = 428
    WORK  (rw)  : ORIGIN = 0x20000400, LENGTH = 0x100
}
SECTIONS
{
    .text : { KEEP(*(.vectors)) *(.text*) *(.rodata*) . = ALIGN(4); } > IMAGE
    _sidata = LOADADDR(.data);
    .data : { _sdata = .; *(.data*) . = ALIGN(4); _edata = .; } > WORK AT > IMAGE
    .bss (NOLOAD) : { _sbss = .; *(.bss*) . = ALIGN(4); _ebss = .; } > WORK
    /DISCARD/ : { *(.ARM.attributes) }
}
