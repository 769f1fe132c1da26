export declare const APP_IDENTIFIER: string;
export declare const LIBRARY_DATABASE: string;
